program stringlist_demo;
{$APPTYPE CONSOLE}
uses SysUtils, Classes;

var
  L, M: TStringList;
  i: Integer;
begin
  L := TStringList.Create;
  try
    L.Add('banana');
    L.Add('apple');
    L.Add('cherry');
    WriteLn(L.Count, ' ', L[0], ' ', L.Strings[2], ' ', L.IndexOf('APPLE'), ' ', L.IndexOf('kiwi'));
    L.Sort;
    for i := 0 to L.Count - 1 do
      Write(L[i], ';');
    WriteLn;
    WriteLn(L.CommaText);
    L.Delete(0);
    L.Insert(0, 'avocado');
    L[1] := 'blueberry';
    WriteLn(L.CommaText);
    L.Clear;
    L.Add('name=Zhang');
    L.Add('age=40');
    WriteLn(L.Values['name'], ' ', L.Values['age'], ' [', L.Values['none'], '] ', L.IndexOfName('age'));
    WriteLn(L.Names[1]);
    M := TStringList.Create;
    try
      M.CommaText := 'x,y,"z w"';
      WriteLn(M.Count, ' ', M[2]);
      M.AddStrings(L);
      WriteLn(M.Count);
    finally
      M.Free;
    end;
  finally
    L.Free;
  end;
end.
