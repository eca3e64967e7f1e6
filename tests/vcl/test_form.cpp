/*
 * Implements the test form's handlers, which count their calls, and publishes its fields and
 * handlers by name so a loaded description can bind them.
 */
#include "test_form.h"

TTestForm *TestForm;

void TTestForm::FormCreate(TObject *Sender)
{
    ++Created;
    // True only when the global TestForm already is this form and Label1 was bound before the
    // handler ran.
    StoredBeforeLoad = TestForm == Sender && Label1 != nullptr;
}

void TTestForm::Button1Click(TObject *)
{
    ++Clicks;
    if (!Raise.empty())
        throw Exception(Raise);
}

template <>
const TPublished &PublishedOf<TTestForm>()
{
    static const TPublished Published = TPublished("TTestForm")
        .Field("Label1", &TTestForm::Label1)
        .Field("Button1", &TTestForm::Button1)
        .Handler("FormCreate", &TTestForm::FormCreate)
        .Handler("Button1Click", &TTestForm::Button1Click);
    return Published;
}
