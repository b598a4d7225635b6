program classes_demo;
{$APPTYPE CONSOLE}
uses SysUtils;

type
  TShape = class
  private
    FName: string;
    FCount: Integer;
    function GetLabel: string;
  public
    constructor Create(const AName: string); virtual;
    destructor Destroy; override;
    function Area: Double; virtual; abstract;
    function Describe: string; virtual;
    procedure Touch;
    property Name: string read FName write FName;
    property Count: Integer read FCount;
    property Caption: string read GetLabel;
  end;

  TShapeClass = class of TShape;

  TRect = class(TShape)
  private
    FW, FH: Integer;
  public
    constructor Create(const AName: string); override;
    procedure SetSize(W, H: Integer);
    function Area: Double; override;
  end;

  TSquare = class(TRect)
  public
    function Describe: string; override;
  end;

  TCircle = class(TShape)
  public
    R: Integer;
    function Area: Double; override;
  end;

  TNotify = procedure(Sender: TObject) of object;

  TButton = class
  private
    FOnClick: TNotify;
  public
    procedure Click;
    property OnClick: TNotify read FOnClick write FOnClick;
  end;

  TForm = class
  public
    Clicks: Integer;
    procedure ButtonClick(Sender: TObject);
  end;

var
  Destroyed: Integer;

constructor TShape.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
end;

destructor TShape.Destroy;
begin
  Inc(Destroyed);
  inherited Destroy;
end;

function TShape.GetLabel: string;
begin
  Result := '<' + FName + '>';
end;

function TShape.Describe: string;
begin
  Result := FName + ' area ' + FormatFloat('0.00', Area);
end;

procedure TShape.Touch;
begin
  Inc(FCount);
end;

constructor TRect.Create(const AName: string);
begin
  inherited Create(AName + '#');
  FW := 1;
  FH := 1;
end;

procedure TRect.SetSize(W, H: Integer);
begin
  FW := W;
  FH := H;
end;

function TRect.Area: Double;
begin
  Result := FW * FH;
end;

function TSquare.Describe: string;
begin
  Result := 'square: ' + inherited Describe;
end;

function TCircle.Area: Double;
begin
  Result := 3 * R * R;
end;

procedure TButton.Click;
begin
  if Assigned(FOnClick) then
    FOnClick(Self);
end;

procedure TForm.ButtonClick(Sender: TObject);
begin
  Inc(Clicks);
  WriteLn('clicked by ', Sender.ClassName);
end;

function Make(AClass: TShapeClass; const AName: string): TShape;
begin
  Result := AClass.Create(AName);
end;

var
  shapes: array[0..2] of TShape;
  s: TShape;
  i: Integer;
  btn: TButton;
  frm: TForm;
begin
  shapes[0] := Make(TRect, 'r');
  TRect(shapes[0]).SetSize(3, 4);
  shapes[1] := Make(TSquare, 's');
  (shapes[1] as TRect).SetSize(5, 5);
  shapes[2] := TCircle.Create('c');
  TCircle(shapes[2]).R := 2;
  for i := 0 to 2 do
  begin
    s := shapes[i];
    s.Touch;
    s.Touch;
    WriteLn(s.Describe, ' ', s.ClassName, ' ', s.Caption, ' ', s.Count);
    WriteLn(s is TRect, ' ', s is TSquare, ' ', s is TCircle, ' ', s.InheritsFrom(TRect));
  end;
  shapes[0].Name := 'renamed';
  WriteLn(shapes[0].Name);
  btn := TButton.Create;
  frm := TForm.Create;
  btn.Click;
  btn.OnClick := frm.ButtonClick;
  btn.Click;
  btn.Click;
  WriteLn('clicks ', frm.Clicks);
  for i := 0 to 2 do
    shapes[i].Free;
  WriteLn('destroyed ', Destroyed);
  btn.Free;
  frm.Free;
end.
