// The main window, made fresh for each test, its ports on pseudo-terminals.
#pragma once

#include "Unit1.h"
#include "QtWidgetSet.h"
#include "pseudo_terminal.h"
#include "tools.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include <gtest/gtest.h>

class MainWindow : public ::testing::Test {
protected:
    MainWindow()
    {
        CloseHandle(PortHandle);
        PortHandle = 0;
        Application->CreateForm(&Form1);
    }
    ~MainWindow() override
    {
        delete Form1;
        Form1 = nullptr;
        CloseHandle(PortHandle);
        PortHandle = 0;
    }

    void Show()
    {
        Form1->Show();
        QApplication::processEvents();
    }

    static QLineEdit *Field(int index) { return static_cast<QLineEdit *>(QtWidget(*PortFields[index])); }
    static QColor FieldColour(int index) { return Field(index)->palette().color(QPalette::Base); }

    // Pairs of sibling controls that overlap, and controls that stick out of
    // their group box.
    static std::vector<std::string> Overlaps()
    {
        std::vector<std::string> found;
        auto rect = [](const TControl *c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); };
        for (TWinControl *parent : {static_cast<TWinControl *>(Form1), static_cast<TWinControl *>(Form1->GroupBox1),
                                    static_cast<TWinControl *>(Form1->GroupBox2), static_cast<TWinControl *>(Form1->GroupBox3)}) {
            for (int i = 0; i < parent->ControlCount(); ++i) {
                const TControl *a = parent->Controls(i);
                if (parent != Form1 && !QRect(0, 0, parent->Width(), parent->Height()).contains(rect(a)))
                    found.push_back(a->Name().Bytes() + " sticks out of " + parent->Name().Bytes());
                for (int j = i + 1; j < parent->ControlCount(); ++j)
                    if (rect(a).intersects(rect(parent->Controls(j))))
                        found.push_back(a->Name().Bytes() + " overlaps " + parent->Controls(j)->Name().Bytes());
            }
        }
        return found;
    }

    // How many lines each wrapping label shows: Label10 two, the others one.
    static std::vector<std::size_t> WrappedLines()
    {
        return {Form1->Label10->Lines().size(), Form1->Label12->Lines().size(),
                Form1->Label14->Lines().size(), Form1->Label16->Lines().size()};
    }

    testsupport::WinePrefix prefix;
};
