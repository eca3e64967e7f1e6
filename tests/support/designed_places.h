// The main window as designed, for the window tests of either widget set:
// where the designer put a few controls (relative to their parents, at 96
// DPI), anchors of each kind and depth, and the relations that hold for all
// the others at any resolution.
#pragma once

#include "Unit1.h"

#include <string>
#include <vector>

struct TDesignedPlace {
    const char *name;
    int left, top, width, height;  // width or height -1: sized by its own text
};

inline constexpr TDesignedPlace DesignedPlaces[] = {
    {"Image1", 40, 16, 220, 58},      {"Label21", 294, 12, -1, -1},   {"GroupBox2", 38, 188, 513, 202},
    {"Label10", 11, 50, -1, -1},      {"GroupBox3", 560, 48, 161, 345}, {"Label1", 12, 30, -1, -1},
    {"Edit1", 48, 27, 103, -1},       {"Edit4", 48, 120, 103, -1},    {"Edit8", 48, 243, 103, -1},
    {"btnReset", 13, 307, 138, 25},   {"StatusBar1", 0, 408, 742, 19},
};

// The anchors that do not stand where they were designed, each with where it stands.
inline std::vector<std::string> MisplacedAnchors(const TForm1 &Form)
{
    std::vector<std::string> found;
    for (const TDesignedPlace &place : DesignedPlaces) {
        const auto *c = static_cast<const TControl *>(Form.FindComponent(place.name));
        if (!c) {
            found.push_back(std::string(place.name) + " is missing");
        } else if (c->Left() != place.left || c->Top() != place.top ||
                   (place.width >= 0 && c->Width() != place.width) ||
                   (place.height >= 0 && c->Height() != place.height)) {
            found.push_back(std::string(place.name) + " stands at " + std::to_string(c->Left()) + "," +
                            std::to_string(c->Top()) + " sized " + std::to_string(c->Width()) + "x" +
                            std::to_string(c->Height()));
        }
    }
    return found;
}

// What breaks the design's relations: a control sticking out of its group
// box or overlapping another of its parent; a result field out of order
// (each below the one before, all at one left edge and of one width, with
// the label "COM n" beside field n); the buttons not below the fields.
inline std::vector<std::string> LayoutFaults(const TForm1 &Form)
{
    std::vector<std::string> found;
    struct Box {
        int left, top, right, bottom;
    };
    auto box = [](const TControl *c) {
        return Box{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    };
    auto name = [](const TControl *c) { return c->Name().Bytes(); };
    for (const TWinControl *parent : {static_cast<const TWinControl *>(&Form),
                                      static_cast<const TWinControl *>(Form.GroupBox1),
                                      static_cast<const TWinControl *>(Form.GroupBox2),
                                      static_cast<const TWinControl *>(Form.GroupBox3)}) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            const Box a = box(parent->Controls(i));
            const bool inside = a.left >= 0 && a.top >= 0 && a.right <= parent->Width() && a.bottom <= parent->Height();
            if (parent != &Form && !inside)
                found.push_back(name(parent->Controls(i)) + " sticks out of " + name(parent));
            for (int j = i + 1; j < parent->ControlCount(); ++j) {
                const Box b = box(parent->Controls(j));
                if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    found.push_back(name(parent->Controls(i)) + " overlaps " + name(parent->Controls(j)));
            }
        }
    }
    const TEdit *fields[] = {Form.Edit1, Form.Edit2, Form.Edit3, Form.Edit4,
                             Form.Edit5, Form.Edit6, Form.Edit7, Form.Edit8};
    for (int n = 1; n <= 8; ++n) {
        const TEdit *field = fields[n - 1];
        if (n > 1 && field->Top() < box(fields[n - 2]).bottom)
            found.push_back(name(field) + " is not below " + name(fields[n - 2]));
        if (field->Left() != fields[0]->Left() || field->Width() != fields[0]->Width())
            found.push_back(name(field) + " is not in line with " + name(fields[0]));
        bool labelled = false;
        for (int i = 0; i < Form.GroupBox3->ControlCount(); ++i) {
            const TControl *label = Form.GroupBox3->Controls(i);
            const int middle = label->Top() + label->Height() / 2;
            labelled |= dynamic_cast<const TLabel *>(label) && box(label).right <= field->Left() &&
                        middle >= field->Top() && middle < box(field).bottom &&
                        label->Caption().Bytes() == "COM " + std::to_string(n);
        }
        if (!labelled)
            found.push_back(name(field) + " has no label COM " + std::to_string(n) + " beside it");
    }
    if (Form.Button1->Top() < box(fields[7]).bottom || Form.btnReset->Top() < box(Form.Button1).bottom)
        found.push_back("the buttons are not below the fields, RS232-Diagnose first");
    return found;
}
