// The image control.
#pragma once

#include "Controls.h"

class TImage : public TControl {
public:
    explicit TImage(TComponent *AOwner);

    TPicture *Picture() { return &FPicture; }

    static const TControlClass &StaticClass();
    const TControlClass &ClassType() const override { return StaticClass(); }
    // What to draw at the top-left corner at its own size, decoded at the
    // first call. A picture that cannot be drawn is reported once, after the
    // paint that asked, and leaves the control blank (nothing to draw).
    const TBitmap *BitmapToPaint();

protected:
    // Takes the picture's size.
    void AdjustSize() override;

private:
    TPicture FPicture;
    bool FPaintFailed = false;
};

// The classes of this unit, for descriptions to name.
void RegisterExtCtrls(TClassRegistry &Classes);
