/*
 * Implements the image control: a constructor that takes the parent's colour and a 105 by 105 box,
 * a class description whose one published property, Picture.Data, is read as binary into the
 * picture, registration, autosizing to the picture, and decoding for paint. A failed decode sets
 * FPaintFailed, so every later call returns nothing without decoding again, and the error is
 * posted to the widget set to be raised after the paint.
 */
#include "ExtCtrls.h"

#include "PropertyReader.h"

TImage::TImage(TComponent *AOwner) : TControl(AOwner)
{
    // Where no picture covers it, the parent shows through.
    SetParentColor(true);
    // Quietly, because the control has no handle yet to be told of its bounds.
    SetBoundsQuietly(0, 0, 105, 105);
}

const TControlClass &TImage::StaticClass()
{
    static const TControlClass Class{
        "TImage", &TControl::StaticClass(), MakeControl<TImage>,
        {
            Property<TImage>("Picture.Data",
                             [](TImage &c, TPropertyReader &r, const TFormProperty &p) {
                                 try {
                                     c.FPicture.ReadData(r.Binary(p));
                                 } catch (const Exception &error) {
                                     // A bad picture is reported through the reader against this
                                     // property, with the picture's own message inside the
                                     // parentheses.
                                     r.Fail(p, std::string("a picture (") + error.what() + ")");
                                 }
                             }),
        }};
    return Class;
}

void RegisterExtCtrls(TClassRegistry &Classes) { Classes.Register(TImage::StaticClass()); }

void TImage::AdjustSize()
{
    // Skipped while loading, and when there is no graphic the bounds stay as they are.
    if (AutoSize() && !Loading() && FPicture.Graphic())
        SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
}

const TBitmap *TImage::BitmapToPaint()
{
    TGraphic *graphic = FPicture.Graphic();
    if (!graphic || FPaintFailed)
        return nullptr;
    try {
        const TBitmap &bitmap = graphic->Bitmap();
        // An empty bitmap counts as nothing to draw, the same as no graphic.
        return bitmap.Empty() ? nullptr : &bitmap;
    } catch (const std::exception &error) {
        // Reported once, after this paint, never from inside it.
        FPaintFailed = true;
        std::string message = error.what();
        // The message is copied into the posted action because error does not outlive this catch
        // block.
        WidgetSet().Post([message] { throw Exception(message); });
        return nullptr;
    }
}
