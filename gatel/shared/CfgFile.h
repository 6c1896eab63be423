// The Gatel editors' ".cfg" file: one section "Gatel", one key per
// configuration control, in the order they are written. The file holds what
// the controls show, as typed; confirming or writing checks the loaded values.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class QWidget;

inline constexpr char kCfgSection[] = "Gatel";
inline constexpr char kCfgFilter[] = "Konfigurace|*.cfg";
inline constexpr char kCfgExt[] = "cfg";
// A saved "ID" is kept for the reader's eyes; loading it would move the unit
// shown to another bus address.
inline constexpr char kCfgIdKey[] = "ID";
inline constexpr char kMsgNotCfgFile[] = "Soubor neobsahuje konfiguraci jednotky Gatel";
// A configuration is some thirty short keys; a file far beyond that is no
// ".cfg" of ours and is not read.
inline constexpr std::size_t kCfgFileLimit = 1 << 20;
// A key whose number no item of its box stands for; the box keeps its item.
std::string CfgBadItemIndexText(std::string_view key, int lastItem);

enum CfgKeyKind {
  kCfgText,       // the control's text as it stands
  kCfgItemIndex,  // a combo's item index, -1 for none
  kCfgValue,      // a spin edit's value
  kCfgBool,       // a check box, "1" or "0"
};

struct CfgKey {
  std::string_view key;
  std::string_view control;  // objectName
  CfgKeyKind kind;
};

// Asks for a file and saves the controls of `form` that the keys name, in
// their order; a key named twice keeps its first place and its last value.
void SaveCfgFile(QWidget& form, std::span<const CfgKey> keys);
// Asks for a file and loads it into the controls, in the keys' order; a
// missing key leaves its control as it is, and so does "ID" and every key
// for which `keep` says so. A file without the section changes nothing and
// says so.
void OpenCfgFile(QWidget& form, std::span<const CfgKey> keys,
                 const std::function<bool(const CfgKey&, const QWidget*)>& keep = {});
