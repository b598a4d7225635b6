#pragma once
// Generated pinyin tables (see pinyingen/): syllables, the syllable of every double-byte
// code of code page 936, and the code page 936 code of every BMP character.

namespace PinyinTable {

constexpr int LeadFirst = 0x81;
constexpr int TrailFirst = 0x40;
constexpr int TrailCount = 191; // trail bytes 0x40..0xFE

extern const int SyllableCount; // slots, slot 0 being "no reading"
extern const int CodesWithReading;
extern const char Syllables[][8];
extern const unsigned short CodeSyllable[];  // (lead - 0x81) * 191 + (trail - 0x40)
extern const unsigned short UnicodeToCode[]; // 65536 entries: lead << 8 | trail, 0 for none

} // namespace PinyinTable
