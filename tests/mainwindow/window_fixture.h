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

// The tooltip on screen now, or none.
inline QWidget *ShownTooltip()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            return top;
    return nullptr;
}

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

    // How many lines each wrapping label shows: Label10 two, the others one.
    static std::vector<std::size_t> WrappedLines()
    {
        return {Form1->Label10->Lines().size(), Form1->Label12->Lines().size(),
                Form1->Label14->Lines().size(), Form1->Label16->Lines().size()};
    }

    testsupport::WinePrefix prefix;
};
