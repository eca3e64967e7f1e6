// TControl and TWinControl on Qt widgets.
#include "Controls.h"

#include "Forms.h"
#include "QtBridge.h"

#include <QPalette>
#include <QWidget>

TControl::~TControl()
{
    // Children's widgets go before ours, which would otherwise delete them.
    DestroyComponents();
    SetParent(nullptr);
    delete FWidget;
}

void TControl::Click()
{
    if (FOnClick)
        FOnClick(this);
}

void TControl::Realise()
{
    if (FWidget)
        return;
    if (FParent && !FParent->ClientWidget())
        FParent->Realise();
    FWidget = CreateWidget(FParent ? FParent->ClientWidget() : nullptr);
    FWidget->setObjectName(ToQString(Name()));
    UpdateWidget();
}

void TControl::UpdateWidget()
{
    FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
    // Setting an equal palette or font still makes Qt walk the children; skip it.
    QPalette palette = FWidget->palette();
    palette.setColor(QPalette::Window, ToQColor(ShownColor()));
    palette.setColor(QPalette::WindowText, ToQColor(ShownFont().Color()));
    if (!FWidget->testAttribute(Qt::WA_SetPalette) || palette != FWidget->palette())
        FWidget->setPalette(palette);
    FWidget->setAutoFillBackground(true);
    const QFont font = ToQFont(ShownFont());
    if (!FWidget->testAttribute(Qt::WA_SetFont) || font != FWidget->font())
        FWidget->setFont(font);
    FWidget->setVisible(FVisible);
}

void TWinControl::Realise()
{
    TControl::Realise();
    for (TControl *control : FControls)
        control->Realise();
}

void TWinControl::UpdateWidget()
{
    TControl::UpdateWidget();
    // Children that take our colour or font follow it.
    for (TControl *control : FControls)
        if (control->Widget())
            control->UpdateWidget();
}

bool TWinControl::CanFocus() const
{
    return FWidget && FWidget->isEnabled() && FWidget->isVisible() &&
           FWidget->focusPolicy() != Qt::NoFocus;
}

void TWinControl::SetFocus()
{
    if (FWidget)
        FWidget->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return FWidget && FWidget->hasFocus(); }
