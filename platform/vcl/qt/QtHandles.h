// The Qt side of each realised control: one widget, kept in step with the model.
#pragma once

#include "Controls.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TQtHandle : public TWSHandle {
public:
    explicit TQtHandle(QWidget *Widget) : FWidget(Widget) {}
    // A widget that Qt already deleted with its parent is not deleted twice.
    ~TQtHandle() override { delete FWidget.data(); }

    QWidget *Widget() const { return FWidget.data(); }
    // Where the widgets of the control's children go.
    virtual QWidget *ChildParent(const TControl &Child) const;
    // Brings the widget in step with what changed in `Control`.
    virtual void Apply(TControl &Control, TWSChange What);
    // Everything, once, when the widget is new.
    void ApplyAll(TControl &Control);

protected:
    // The background the widget paints with; labels and boxes fill it.
    virtual QPalette::ColorRole BackgroundRole() const { return QPalette::Window; }

private:
    QPointer<QWidget> FWidget;
};

// The handle of a realised control, or nothing.
TQtHandle *QtHandle(const TControl &Control);

// Screen readers get the names of the controls that paint themselves.
void InstallAccessibility();
class QAccessibleInterface;
class QObject;
QAccessibleInterface *FormAccessible(QObject *Object);
// A realised control is called what the model says screen readers call it.
void ShowAccessibleName(const TControl &Control);

// A tooltip's text for `Hint` on `Widget`'s screen: its lines as the
// model's rule breaks them, plain text; empty for no hint.
QString TooltipMarkup(const AnsiString &Hint, const QWidget &Widget);
// The control's widget shows its hint when the focus comes by the keyboard
// and offers the control's copy (CopyText) on its context menu and Ctrl+C.
void WatchControlEvents(QWidget &Widget, const TControl &Control);
class QApplication;
// Every tooltip lies wholly on the free area of its screen.
void KeepTooltipsInWorkArea(QApplication &Qt);

// Makes a control's widget under `Parent` (none for a form): one maker per class.
using TQtHandleMaker = std::function<std::unique_ptr<TQtHandle>(TControl &Control, QWidget *Parent)>;
using TQtHandleMakers = THandleMakers<TQtHandleMaker>;
void RegisterQtForm(TQtHandleMakers &Makers);
void RegisterQtControls(TQtHandleMakers &Makers);
