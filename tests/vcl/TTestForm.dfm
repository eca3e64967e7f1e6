object TestForm: TTestForm
  Left = 10
  Top = 20
  Caption = 'Test'
  ClientHeight = 100
  ClientWidth = 200
  OnCreate = FormCreate
  PixelsPerInch = 96
  object Label1: TLabel
    Left = 8
    Top = 8
    Caption = 'Label'
  end
  object Button1: TButton
    Left = 8
    Top = 40
    Width = 75
    Height = 25
    Caption = 'Go'
    TabOrder = 0
    OnClick = Button1Click
  end
end
