//---------------------------------------------------------------------------
// The main window: the diagnosis panel and the window around it.
//---------------------------------------------------------------------------
#ifndef Unit1H
#define Unit1H

#include "vcl.h"

class TForm1 : public TForm
{
public:  // components and handlers, bound by name to Unit1.dfm
    TGroupBox *GroupBox1{};
    TLabel *Label2{};
    TLabel *Label10{};
    TGroupBox *GroupBox2{};
    TLabel *Label11{};
    TLabel *Label12{};
    TLabel *Label13{};
    TLabel *Label14{};
    TLabel *Label15{};
    TLabel *Label16{};
    TLabel *Label17{};
    TLabel *Label18{};
    TLabel *Label19{};
    TStatusBar *StatusBar1{};
    TLabel *Label20{};
    TImage *Image1{};
    TGroupBox *GroupBox3{};
    TLabel *Label1{};
    TLabel *Label3{};
    TLabel *Label4{};
    TLabel *Label5{};
    TLabel *Label6{};
    TLabel *Label7{};
    TLabel *Label8{};
    TLabel *Label9{};
    TButton *Button1{};
    TEdit *Edit1{};
    TEdit *Edit2{};
    TEdit *Edit3{};
    TEdit *Edit4{};
    TEdit *Edit5{};
    TEdit *Edit6{};
    TEdit *Edit7{};
    TEdit *Edit8{};
    TButton *btnReset{};
    TLabel *Label21{};
    void Button1Click(TObject *Sender);
    void FormCreate(TObject *Sender);
    void btnResetClick(TObject *Sender);

    explicit TForm1(TComponent *Owner);
};

template <>
const TPublished &PublishedOf<TForm1>();

extern TForm1 *Form1;
// The result fields of COM1 to COM8; the form owns them.
extern TEdit *PortFields[8];

#endif
