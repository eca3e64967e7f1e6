#include "ComCtrls.h"

#include "Reader.h"

TStatusBar::TStatusBar(TComponent *AOwner) : TWinControl(AOwner)
{
    SetAlign(alBottom);
    SetBoundsQuietly(0, 0, 0, 19);
}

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

bool TStatusBar::ReadProperty(TReader &Reader, const TFormProperty &Property)
{
    const std::string &name = Property.Name;
    if (name == "SimplePanel") {
        FSimplePanel = Reader.Boolean(Property);
    } else if (name == "SizeGrip") {
        FSizeGrip = Reader.Boolean(Property);
    } else if (name == "UseSystemFont") {
        FUseSystemFont = Reader.Boolean(Property);
    } else if (name == "Panels") {
        FPanels.clear();
        for (const TFormItem &item : Reader.Collection(Property)) {
            TStatusPanel panel;
            for (const TFormProperty &field : item.Properties) {
                if (field.Name == "Width")
                    panel.Width = Reader.Integer(field);
                else if (field.Name == "Text")
                    panel.Text = Reader.String(field);
                else if (field.Name == "Alignment")
                    panel.Alignment = Reader.Enum<TAlignment>(
                        field, {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify},
                                {"taCenter", taCenter}});
                else if (field.Name == "Bevel")
                    panel.Bevel = Reader.Enum<TStatusPanelBevel>(
                        field, {{"pbNone", pbNone}, {"pbLowered", pbLowered}, {"pbRaised", pbRaised}});
                else
                    throw EReadError("line " + std::to_string(field.Line) +
                                     ": a status panel has no property " + field.Name);
            }
            FPanels.push_back(panel);
        }
    } else {
        return TWinControl::ReadProperty(Reader, Property);
    }
    return true;
}

void TStatusBar::ChangeScale(int M, int D)
{
    SetBoundsQuietly(MulDiv(Left(), M, D), MulDiv(Top(), M, D), Width(), Height());
}
