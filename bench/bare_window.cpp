// The floor for start-up: a bare Qt window with the same number and kinds of
// widgets as Portlotse's, at the same places, built by hand. No description,
// no font scaling, no JPEG decoding.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSizeGrip>
#include <QStyleFactory>

namespace {

// Paints one flat colour over its whole rectangle, so the picture's area costs a fill and no image
// decoding.
class Picture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(20, 40, 110)); }
};

// Each label gets its own Liberation Sans font at a size in pixels, not points, and adjustSize
// then fits the label to its text; the parent owns the new label.
QLabel *Label(QWidget *parent, int x, int y, const char *text, int pixels = 11, bool bold = false,
             bool underline = false)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    label->setFont(font);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// The same fonts as Portlotse's status bar: the desktop's, else 8 points.
class StatusBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Takes the family of the desktop's status-bar font but always draws at 8 points, centred in
    // the bar.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont font = QApplication::font("QStatusBar");
        font.setPointSize(8);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, "+++ Software f\u00fcr Messtechnik +++");
    }
};

}  // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, otherwise it is ignored; with scaling off,
    // every coordinate below is a device pixel on any screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Windows"));
    QFont font("Liberation Sans");
    font.setPixelSize(11);

    // The canvas keeps at least 722 by 412 pixels and grows with the window because the widget is
    // resizable; a smaller window gets scroll bars instead of squeezed widgets.
    QScrollArea window;
    window.setFrameShape(QFrame::NoFrame);
    auto *canvas = new QWidget;
    canvas->setMinimumSize(722, 412);
    QPalette white = canvas->palette();
    white.setColor(QPalette::Window, Qt::white);
    canvas->setPalette(white);
    canvas->setAutoFillBackground(true);
    canvas->setFont(font);
    window.setWidget(canvas);
    window.setWidgetResizable(true);
    window.setWindowTitle("Bare (RS232 Diagnostik)");

    Label(canvas, 299, 53, "www.portlotse.example", 24);
    (new Picture(canvas))->setGeometry(40, 16, 220, 58);
    Label(canvas, 294, 12, "RS 232 Schnittstellen - Diagnose", 27, true);
    auto *box1 = new QGroupBox("Allgemeine  Hinweise ", canvas);
    box1->setGeometry(38, 86, 513, 88);
    Label(box1, 10, 24, "Portlotse zeigt alle aktuell nicht geöffneten RS232 Schnittstellen des Rechners.");
    Label(box1, 11, 50, "Eine der angezeigten RS232 kann möglicherweise zu einem internen Modem");
    auto *box2 = new QGroupBox("Diagnose einer über ein USB-Adapterkabel eingerichteten RS232-Schnittstelle  ", canvas);
    box2->setGeometry(38, 188, 513, 202);
    const int tops[] = {24, 64, 39, 78, 94, 111, 129, 154, 169};
    // Nine labels; those whose top is under 70 (24, 64 and 39) are underlined, the other six are
    // not.
    for (int top : tops)
        Label(box2, 8, top, "3. Stecken Sie das USB-RS232-Adapterkabel wieder auf die USB-Schnittstelle", 11,
              false, top < 70);
    auto *status = new StatusBar(canvas);
    status->setGeometry(0, 408, 742, 19);
    new QSizeGrip(status);
    auto *panel = new QGroupBox(" Diagnose ", canvas);
    panel->setGeometry(560, 48, 161, 345);
    const int fieldTops[] = {27, 57, 87, 120, 150, 181, 212, 243};
    for (int i = 0; i < 8; ++i) {
        // The label sits 3 pixels below its field's top, so its text lines up with the 20-pixel
        // field beside it.
        Label(panel, 12, fieldTops[i] + 3, "COM 1");
        auto *edit = new QLineEdit(panel);
        edit->setGeometry(48, fieldTops[i], 103, 20);
        QPalette yellow = edit->palette();
        // The yellow field base is the colour startup_bench reads at the first field's point to
        // decide that the frame is painted.
        yellow.setColor(QPalette::Base, Qt::yellow);
        edit->setPalette(yellow);
    }
    (new QPushButton("RS232-Diagnose", panel))->setGeometry(13, 275, 138, 25);
    (new QPushButton("Reset", panel))->setGeometry(13, 307, 138, 25);

    // The same screen place and size as Portlotse's window, so the first field lands on the pixel
    // the benchmark watches.
    window.move(120, 154);
    window.resize(742, 427);
    window.show();
    return QApplication::exec();
}
