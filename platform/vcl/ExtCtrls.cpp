#include "ExtCtrls.h"

#include "Forms.h"
#include "Reader.h"

TImage::TImage(TComponent *AOwner) : TControl(AOwner)
{
    // Where no picture covers it, the parent shows through.
    SetParentColor(true);
    SetBoundsQuietly(0, 0, 105, 105);
}

bool TImage::ReadProperty(TReader &Reader, const TFormProperty &Property)
{
    if (Property.Name != "Picture.Data")
        return TControl::ReadProperty(Reader, Property);
    try {
        FPicture.ReadData(Reader.Binary(Property));
    } catch (const Exception &error) {
        Reader.Fail(Property, std::string("a picture (") + error.what() + ")");
    }
    return true;
}

void TImage::AdjustSize()
{
    if (AutoSize() && !Loading() && FPicture.Graphic())
        SetBoundsQuietly(Left(), Top(), FPicture.Width(), FPicture.Height());
}

const TBitmap *TImage::BitmapToPaint()
{
    TGraphic *graphic = FPicture.Graphic();
    if (!graphic || FPaintFailed)
        return nullptr;
    try {
        const TBitmap &bitmap = graphic->Bitmap();
        return bitmap.Empty() ? nullptr : &bitmap;
    } catch (const std::exception &error) {
        // Reported once, after this paint, never from inside it.
        FPaintFailed = true;
        std::string message = error.what();
        WidgetSet().Post([this, message] { Application->HandleException(this, Exception(message)); });
        return nullptr;
    }
}
