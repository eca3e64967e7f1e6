// The image control.
#pragma once

#include "Controls.h"

class TImage : public TControl {
public:
    explicit TImage(TComponent *AOwner);

    TPicture *Picture() { return &FPicture; }

    bool ReadProperty(TReader &Reader, const TFormProperty &Property) override;
    // Draws the picture at the top-left corner at its own size; a picture that
    // cannot be drawn is reported once and leaves the control blank.
    void Paint(QPainter &Canvas);

    void UpdateWidget() override;

protected:
    QWidget *CreateWidget(QWidget *ParentWidget) override;
    // Takes the picture's size.
    void AdjustSize() override;

private:
    TPicture FPicture;
    bool FPaintFailed = false;
};
