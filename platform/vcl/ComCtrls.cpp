/*
 * The status bar's model side. Construction docks it at the bottom with a height of 19. Its panels
 * are read from a window description through the class's property table, and RegisterComCtrls puts
 * that table where descriptions can name it. PanelSpans turns the panel widths into pairs of left
 * and right edges, which the drawing code lays out from. ChangeScale moves the bar but keeps its
 * size.
 */
#include "ComCtrls.h"

#include "PropertyReader.h"

TStatusBar::TStatusBar(TComponent *AOwner) : TWinControl(AOwner)
{
    // No handle exists yet, so SetAlign's change notice reaches no widget; SetBoundsQuietly sets
    // the height without any notice.
    SetAlign(alBottom);
    SetBoundsQuietly(0, 0, 0, 19);
}

// Each panel starts where the previous one ended. The last panel ignores its own Width and runs to
// the bar's width: widths 100, 80 and 50 on a 300-wide bar give (0,100), (100,180) and (180,300).
// With no panels the result is empty.
std::vector<std::pair<int, int>> TStatusBar::PanelSpans() const
{
    std::vector<std::pair<int, int>> spans;
    int x = 0;
    for (std::size_t i = 0; i < FPanels.size(); ++i) {
        bool last = i + 1 == FPanels.size();
        int right = last ? Width() : x + FPanels[i].Width;
        spans.emplace_back(x, right);
        x = right;
    }
    return spans;
}

namespace {

// Starts from TStatusPanel's defaults (width 50, left aligned, lowered bevel), so a field the
// description leaves out keeps its default. An unknown field name goes to NoSuchProperty, naming
// "a status panel" as where it was found.
TStatusPanel ReadPanel(TPropertyReader &Reader, const TFormItem &Item)
{
    TStatusPanel panel;
    for (const TFormProperty &field : Item.Properties) {
        if (field.Name == "Width")
            panel.Width = Reader.Integer(field);
        else if (field.Name == "Text")
            panel.Text = Reader.String(field);
        else if (field.Name == "Alignment")
            panel.Alignment = Reader.Enum<TAlignment>(
                field, {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}});
        else if (field.Name == "Bevel")
            panel.Bevel = Reader.Enum<TStatusPanelBevel>(
                field, {{"pbNone", pbNone}, {"pbLowered", pbLowered}, {"pbRaised", pbRaised}});
        else
            Reader.NoSuchProperty(field, "a status panel");
    }
    return panel;
}

}  // namespace

const TControlClass &TStatusBar::StaticClass()
{
    static const TControlClass Class{
        "TStatusBar", &TWinControl::StaticClass(), MakeControl<TStatusBar>,
        {
            // The bar always shows its panels: a description may say so, but
            // not ask for the one simple panel instead.
            Property<TStatusBar>("SimplePanel",
                                 [](TStatusBar &, auto &r, auto &p) { r.Enum(p, {std::pair{"False", false}}); }),
            Property<TStatusBar>("SizeGrip", [](TStatusBar &c, auto &r, auto &p) { c.FSizeGrip = r.Boolean(p); }),
            Property<TStatusBar>("UseSystemFont",
                                 [](TStatusBar &c, auto &r, auto &p) { c.FUseSystemFont = r.Boolean(p); }),
            Property<TStatusBar>("Panels",
                                 [](TStatusBar &c, auto &r, auto &p) {
                                     // Clearing first makes a repeated Panels property replace the
                                     // earlier list rather than add to it.
                                     c.FPanels.clear();
                                     for (const TFormItem &item : r.Collection(p))
                                         c.FPanels.push_back(ReadPanel(r, item));
                                 }),
        }};
    return Class;
}

void RegisterComCtrls(TClassRegistry &Classes) { Classes.Register(TStatusBar::StaticClass()); }

void TStatusBar::ChangeScale(int M, int D)
{
    // Only the position is scaled. With M=3 and D=2, a bar at top 400 moves to 600 and keeps its
    // height of 19, and no bounds change is sent.
    SetBoundsQuietly(MulDiv(Left(), M, D), MulDiv(Top(), M, D), Width(), Height());
}
