// A small form for the window library's own tests.
#pragma once

#include "vcl.h"

#include <string>

class TTestForm : public TForm {
public:
    TLabel *Label1{};
    TButton *Button1{};
    void FormCreate(TObject *Sender);
    void Button1Click(TObject *Sender);

    explicit TTestForm(TComponent *Owner) : TForm(Owner) {}

    int Created = 0;
    bool StoredBeforeLoad = false;
    int Clicks = 0;
    // What Button1Click raises, if anything.
    std::string Raise;
};

template <>
const TPublished &PublishedOf<TTestForm>();

extern TTestForm *TestForm;
