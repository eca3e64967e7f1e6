object Form1: TForm1
  Left = 120
  Top = 154
  Caption = 'Portlotse (RS232 Diagnostik)'
  ClientHeight = 427
  ClientWidth = 742
  Color = clWhite
  Font.Charset = ANSI_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Arial'
  Font.Style = []
  OnCreate = FormCreate
  PixelsPerInch = 96
  object Label20: TLabel
    Left = 299
    Top = 53
    Width = 178
    Height = 27
    Caption = 'www.portlotse.example'
    Color = clWhite
    Font.Charset = ANSI_CHARSET
    Font.Color = clRed
    Font.Height = -24
    Font.Name = 'Arial'
    Font.Style = []
    ParentColor = False
    ParentFont = False
  end
  object Image1: TImage
    Left = 40
    Top = 16
    Width = 220
    Height = 58
    Hint = 'Portlotse-Werkstatt'
    AutoSize = True
  end
  object Label21: TLabel
    Left = 294
    Top = 12
    Width = 428
    Height = 32
    Caption = 'RS 232 Schnittstellen - Diagnose'
    Color = clWhite
    Font.Charset = ANSI_CHARSET
    Font.Color = clRed
    Font.Height = -27
    Font.Name = 'Arial'
    Font.Style = [fsBold]
    ParentColor = False
    ParentFont = False
  end
  object GroupBox1: TGroupBox
    Left = 38
    Top = 86
    Width = 513
    Height = 88
    Caption = 'Allgemeine  Hinweise '
    TabOrder = 0
    object Label2: TLabel
      Left = 10
      Top = 24
      Width = 373
      Height = 14
      Caption = 
        'Portlotse zeigt alle aktuell nicht ge'#246'ffneten RS232 Schnittstell' +
        'en des Rechners.'
    end
    object Label10: TLabel
      Left = 11
      Top = 50
      Width = 400
      Height = 28
      Caption = 
        'Eine der angezeigten RS232 kann m'#246'glicherweise zu einem internen' +
        ' Modem geh'#246'ren und nicht f'#252'r einen exteren Ger'#228'teanschluss ver' +
        'f'#252'gbar sein.'
      WordWrap = True
    end
  end
  object GroupBox2: TGroupBox
    Left = 38
    Top = 188
    Width = 513
    Height = 202
    Caption = 
      'Diagnose einer '#252'ber ein USB-Adapterkabel eingerichteten RS232-Sc' +
      'hnittstelle  '
    TabOrder = 1
    object Label11: TLabel
      Left = 7
      Top = 24
      Width = 207
      Height = 13
      Caption = 'Installation des USB-seriell Konverterkabels:'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsUnderline]
      ParentFont = False
    end
    object Label12: TLabel
      Left = 8
      Top = 64
      Width = 320
      Height = 13
      Caption = 'Diagnose der '#252'ber USB eingerichteten RS232-Schnittstelle:'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsUnderline]
      ParentFont = False
      WordWrap = True
    end
    object Label13: TLabel
      Left = 9
      Top = 39
      Width = 280
      Height = 14
      Caption = 'Adaperkabel auf USB-Port stecken und Treiber installieren'
    end
    object Label14: TLabel
      Left = 8
      Top = 78
      Width = 460
      Height = 14
      Caption = 
        '1. Entfernen Sie das USB-RS232 Adapterkabel von der USB-Schnittst' +
        'elle vor'#252'bergehend'
      WordWrap = True
    end
    object Label15: TLabel
      Left = 8
      Top = 94
      Width = 374
      Height = 14
      Caption = 
        '2. Starten Sie die RS232-Diagnose und merken Sie sich die verf'#252'g' +
        'baren Ports'
    end
    object Label16: TLabel
      Left = 8
      Top = 111
      Width = 410
      Height = 14
      Caption = 
        '3. Stecken Sie das USB-RS232-Adapterkabel wieder auf die USB-Sch' +
        'nittstelle'
      WordWrap = True
    end
    object Label17: TLabel
      Left = 8
      Top = 129
      Width = 435
      Height = 14
      Caption = 
        '4. Starten Sie erneut die RS 232-Diagnose und achten Sie auf die ' +
        'neu angezeigte COM-Nr.'
    end
    object Label18: TLabel
      Left = 10
      Top = 154
      Width = 354
      Height = 14
      Caption = 
        'Wird eine neue COM-Nr. angezeigt ist das Konverterkabel richtig i' +
        'nstalliert'
    end
    object Label19: TLabel
      Left = 10
      Top = 169
      Width = 415
      Height = 14
      Caption = 
        'In der verwendeten Software  (z.B. Wendra 200) muss diese COM-Nr ' +
        'angew'#228'hlt werden'
    end
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 408
    Width = 742
    Height = 19
    Color = clWhite
    Panels = <
      item
        Alignment = taCenter
        Text = 
          '+++ Software f'#252'r Messtechnik +++ Portlotse-Werkstatt +++ Muster' +
          'stadt +++ www.portlotse.example +++'
        Width = 50
      end>
    SimplePanel = False
    TabOrder = 2
  end
  object GroupBox3: TGroupBox
    Left = 560
    Top = 48
    Width = 161
    Height = 345
    Caption = ' Diagnose '
    ShowHint = True
    TabOrder = 3
    object Label1: TLabel
      Left = 12
      Top = 30
      Width = 32
      Height = 14
      Caption = 'COM 1'
      FocusControl = Edit1
    end
    object Label3: TLabel
      Left = 12
      Top = 61
      Width = 32
      Height = 14
      Caption = 'COM 2'
      FocusControl = Edit2
    end
    object Label4: TLabel
      Left = 12
      Top = 92
      Width = 32
      Height = 14
      Caption = 'COM 3'
      FocusControl = Edit3
    end
    object Label5: TLabel
      Left = 12
      Top = 123
      Width = 32
      Height = 14
      Caption = 'COM 4'
      FocusControl = Edit4
    end
    object Label6: TLabel
      Left = 12
      Top = 153
      Width = 32
      Height = 14
      Caption = 'COM 5'
      FocusControl = Edit5
    end
    object Label7: TLabel
      Left = 12
      Top = 184
      Width = 32
      Height = 14
      Caption = 'COM 6'
      FocusControl = Edit6
    end
    object Label8: TLabel
      Left = 12
      Top = 215
      Width = 32
      Height = 14
      Caption = 'COM 7'
      FocusControl = Edit7
    end
    object Label9: TLabel
      Left = 12
      Top = 246
      Width = 32
      Height = 14
      Caption = 'COM 8'
      FocusControl = Edit8
    end
    object Edit1: TEdit
      Left = 48
      Top = 27
      Width = 103
      Height = 22
      Color = clWhite
      ShowHint = True
      TabOrder = 1
      Text = 'Edit1'
    end
    object Edit2: TEdit
      Left = 48
      Top = 57
      Width = 103
      Height = 22
      ShowHint = True
      TabOrder = 2
      Text = 'Edit1'
    end
    object Edit3: TEdit
      Left = 48
      Top = 87
      Width = 103
      Height = 22
      ShowHint = True
      TabOrder = 3
      Text = 'Edit1'
    end
    object Edit4: TEdit
      Left = 48
      Top = 120
      Width = 103
      Height = 22
      ShowHint = True
      TabOrder = 4
      Text = 'Edit1'
    end
    object Edit5: TEdit
      Left = 48
      Top = 150
      Width = 103
      Height = 22
      ShowHint = True
      TabOrder = 5
      Text = 'Edit1'
    end
    object Edit6: TEdit
      Left = 48
      Top = 181
      Width = 103
      Height = 22
      ShowHint = True
      TabOrder = 6
      Text = 'Edit1'
    end
    object Edit7: TEdit
      Left = 48
      Top = 212
      Width = 103
      Height = 22
      ShowHint = True
      TabOrder = 7
      Text = 'Edit1'
    end
    object Edit8: TEdit
      Left = 48
      Top = 243
      Width = 103
      Height = 22
      ShowHint = True
      TabOrder = 8
      Text = 'Edit1'
    end
    object Button1: TButton
      Left = 13
      Top = 275
      Width = 138
      Height = 25
      Caption = 'RS232-Diagnose'
      ShowHint = True
      TabOrder = 0
      OnClick = Button1Click
    end
    object btnReset: TButton
      Left = 13
      Top = 307
      Width = 138
      Height = 25
      Caption = 'Reset'
      TabOrder = 9
      OnClick = btnResetClick
    end
  end
end
