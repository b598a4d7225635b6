#pragma once
// Layout groups that wrap: a horizontal group with wrapping on places the items that do not
// fit its width in further rows (tool bars), instead of widening its parents past the screen.
// Its minimum width is its widest item; its height grows by the rows its width needs.

class TdxLayoutGroup;

bool LayoutGroupWrapsItems(const TdxLayoutGroup* group);
void SetLayoutGroupWrapsItems(TdxLayoutGroup* group, bool wrap);
