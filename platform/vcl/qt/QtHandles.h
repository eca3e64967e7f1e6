// The Qt side of each realised control: one widget, kept in step with the model.
#pragma once

#include "Controls.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAccessibleInterface;
class QObject;

// One handle class per control class: it knows its widget and answers for it.
class TQtHandle : public TWSHandle {
public:
    explicit TQtHandle(QWidget *Widget);
    // A widget that Qt already deleted with its parent is not deleted twice.
    ~TQtHandle() override { delete FWidget.data(); }

    QWidget *Widget() const { return FWidget.data(); }
    // The handle whose widget `Object` is, or nothing.
    static TQtHandle *Of(const QObject *Object);
    // Where the widgets of the control's children go.
    virtual QWidget *ChildParent(const TControl &Child) const;
    // Brings the widget in step with what changed in `Control`; a kind of
    // change the handle does not show is ignored.
    virtual void Apply(TControl &Control, TWSChange What);
    // Everything, once, when the widget is new.
    void ApplyAll(TControl &Control);
    // What the widget shows now, typing included; the model's text unless
    // the user can change it.
    virtual AnsiString ShownText(const TControl &Control) const;
    // What screen readers are told of the widget; nothing: Qt's own answer.
    virtual QAccessibleInterface *Accessible() const { return nullptr; }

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
