// The image control on Qt.
#include "ExtCtrls.h"

#include "Forms.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class TImageWidget : public QWidget {
public:
    TImageWidget(QWidget *parent, TImage &image) : QWidget(parent), image_(image)
    {
        // The image never takes the keyboard focus.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Drawing is left to the control, which draws nothing once a paint has failed.
        image_.Paint(painter);
    }

private:
    TImage &image_;
};

}  // namespace

void TImage::Paint(QPainter &Canvas)
{
    TGraphic *graphic = FPicture.Graphic();
    if (!graphic || FPaintFailed)
        return;
    try {
        graphic->Draw(Canvas, 0, 0);
    } catch (const std::exception &error) {
        // Reported once, after this paint, never from inside it.
        FPaintFailed = true;
        std::string message = error.what();
        // A zero-delay timer runs after control returns to the event loop, so the error is handled
        // after this paint has finished, not inside it.
        QTimer::singleShot(0, [this, message] {
            Application->HandleException(this, Exception(message));
        });
    }
}

QWidget *TImage::CreateWidget(QWidget *ParentWidget) { return new TImageWidget(ParentWidget, *this); }

void TImage::UpdateWidget()
{
    TControl::UpdateWidget();
    // Schedules a repaint, so a changed picture, colour or size is drawn.
    FWidget->update();
}
