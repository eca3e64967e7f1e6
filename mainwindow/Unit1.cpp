//---------------------------------------------------------------------------
#include "Unit1.h"

#include "sweeps.h"
#include "tools.h"

// Global form pointer; btnResetClick reaches the create handler through it rather than through
// this.
TForm1 *Form1;
// Index is port number minus one, so COM1 is PortFields[0]; the entries stay null until FormCreate
// has run, and Button1Click dereferences them without a check.
TEdit *PortFields[8];

//---------------------------------------------------------------------------
TForm1::TForm1(TComponent *Owner) : TForm(Owner)
{
}

//---------------------------------------------------------------------------
void TForm1::FormCreate(TObject * /*Sender*/)
{
    // The order matters: Button1Click writes the result of COM n into PortFields[n - 1], so Edit1
    // must be COM1 and Edit8 COM8.
    PortFields[0] = Edit1;
    PortFields[1] = Edit2;
    PortFields[2] = Edit3;
    PortFields[3] = Edit4;
    PortFields[4] = Edit5;
    PortFields[5] = Edit6;
    PortFields[6] = Edit7;
    PortFields[7] = Edit8;

    // Each field goes back to the neutral state, yellow with no text or hint, before any sweep has
    // run.
    for (int i = 0; i <= 7; i++) {
        PortFields[i]->SetColor(clYellow);
        PortFields[i]->SetText("");
        PortFields[i]->SetHint("");
    }
    // Hints and copy text from an earlier sweep are cleared too, so a reset leaves no stale
    // diagnosis behind.
    Button1->SetHint("");
    GroupBox3->SetHint("");
    Button1->SetCopyText("");
    GroupBox3->SetCopyText("");
}

//---------------------------------------------------------------------------
void TForm1::Button1Click(TObject * /*Sender*/)
{
    // All eight results are gathered first because NoteSweep takes the whole set at once.
    bool Available[8];
    // BYTE counts 1 to 9 here, well inside its range, so the loop ends normally.
    for (BYTE Port = 1; Port <= 8; Port++) {
        Available[Port - 1] = PortAvailable(Port);
        if (Available[Port - 1]) {
            PortFields[Port - 1]->SetColor(clGreen);
            PortFields[Port - 1]->SetText("vorhanden");
        } else {
            PortFields[Port - 1]->SetColor(clRed);
            PortFields[Port - 1]->SetText(" nicht verf\xFC" "gbar");
        }
    }
    // Why each field shows what it shows, what changed since the sweep
    // before, and the ports the sweep cannot reach.
    NoteSweep(Available);
    // The hints are set only after NoteSweep has recorded all eight results of this sweep.
    for (BYTE Port = 1; Port <= 8; Port++)
        PortFields[Port - 1]->SetHint(PortHint(Port));
    // The button and the group box get the same text, so the same hint shows wherever the user
    // points.
    const std::string Sweep = SweepHint();
    Button1->SetHint(Sweep);
    GroupBox3->SetHint(Sweep);
    // A tooltip shows only so much: a long hint shows there shortened.
    const std::string Tooltip = SweepTooltip();
    Button1->SetTooltipHint(Tooltip);
    GroupBox3->SetTooltipHint(Tooltip);
    // Both controls carry the diagnosis as copy text, so it can be copied from either one.
    const std::string Diagnosis = DiagnosisText();
    Button1->SetCopyText(Diagnosis);
    GroupBox3->SetCopyText(Diagnosis);
}

//---------------------------------------------------------------------------
void TForm1::btnResetClick(TObject * /*Sender*/)
{
    // Runs the form's create handler again with a null Sender, which FormCreate ignores; this
    // restores the start-up state.
    Form1->OnCreate()(NULL);
}

//---------------------------------------------------------------------------
template <>
const TPublished &PublishedOf<TForm1>()
{
    // The static is built on the first call and reused afterwards; each string names the matching
    // member or handler.
    static const TPublished Published = TPublished("TForm1")
        .Field("GroupBox1", &TForm1::GroupBox1)
        .Field("Label2", &TForm1::Label2)
        .Field("Label10", &TForm1::Label10)
        .Field("GroupBox2", &TForm1::GroupBox2)
        .Field("Label11", &TForm1::Label11)
        .Field("Label12", &TForm1::Label12)
        .Field("Label13", &TForm1::Label13)
        .Field("Label14", &TForm1::Label14)
        .Field("Label15", &TForm1::Label15)
        .Field("Label16", &TForm1::Label16)
        .Field("Label17", &TForm1::Label17)
        .Field("Label18", &TForm1::Label18)
        .Field("Label19", &TForm1::Label19)
        .Field("StatusBar1", &TForm1::StatusBar1)
        .Field("Label20", &TForm1::Label20)
        .Field("Image1", &TForm1::Image1)
        .Field("GroupBox3", &TForm1::GroupBox3)
        .Field("Label1", &TForm1::Label1)
        .Field("Label3", &TForm1::Label3)
        .Field("Label4", &TForm1::Label4)
        .Field("Label5", &TForm1::Label5)
        .Field("Label6", &TForm1::Label6)
        .Field("Label7", &TForm1::Label7)
        .Field("Label8", &TForm1::Label8)
        .Field("Label9", &TForm1::Label9)
        .Field("Button1", &TForm1::Button1)
        .Field("Edit1", &TForm1::Edit1)
        .Field("Edit2", &TForm1::Edit2)
        .Field("Edit3", &TForm1::Edit3)
        .Field("Edit4", &TForm1::Edit4)
        .Field("Edit5", &TForm1::Edit5)
        .Field("Edit6", &TForm1::Edit6)
        .Field("Edit7", &TForm1::Edit7)
        .Field("Edit8", &TForm1::Edit8)
        .Field("btnReset", &TForm1::btnReset)
        .Field("Label21", &TForm1::Label21)
        .Handler("Button1Click", &TForm1::Button1Click)
        .Handler("FormCreate", &TForm1::FormCreate)
        .Handler("btnResetClick", &TForm1::btnResetClick);
    // The returned reference stays valid for the rest of the program.
    return Published;
}
