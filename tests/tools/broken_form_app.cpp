// A program whose window description is broken: the classic main, plus a
// watcher that reports and closes each message box, so that a test can run it.
#include "vcl.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

class TBrokenForm : public TForm {
public:
    explicit TBrokenForm(TComponent *Owner) : TForm(Owner) {}
};

template <>
const TPublished &PublishedOf<TBrokenForm>()
{
    static const TPublished Published("TBrokenForm");
    return Published;
}

TBrokenForm *BrokenForm;

int main()
{
    WidgetSet();
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::printf("message box: %s\n", box->text().toUtf8().constData());
            std::fflush(stdout);
            box->close();
        }
    });
    watcher.start(20);

    try {
        Application->Initialize();
        Application->CreateForm(&BrokenForm);
        Application->Run();
    } catch (const std::exception &exception) {
        Application->ShowException(exception);
        return 1;
    }
    return 0;
}
