// Form-state files: an editor window's controls saved to an INI file and put
// back, one section per tab sheet (named by its caption), one key per control
// (its objectName). Opening the TIniFile and writing it with UpdateFile() is
// the caller's business.
//
// What each kind of control stores, tested in this order (subclasses count as
// their base):
//   TEdit          QLineEdit (TRangeEdit, TFloatRangeEdit too)  the text
//   TComboBox      QComboBox                 the text shown, not the index
//   TCheckBox      QCheckBox                 "1" or "0"
//   TMemo          QPlainTextEdit            the text; line breaks as "\n",
//                                            a backslash as "\\"
//   TRadioGroup    QGroupBox with the dynamic property ItemGroup = "radio";
//                  its items are its QRadioButton children, in child order
//                                            index of the checked item, -1 none
//   TSpinEdit      QSpinBox                  the value
//   TFloatSpinEdit QDoubleSpinBox            the value, locale separator
//   TCheckGroup    QGroupBox with ItemGroup = "check"; its items are its
//                  QCheckBox children        bit i set when item i is checked
// Passed over without a word: QLabel (TLabel), any other QGroupBox (TGroupBox),
// QPushButton (TButton, TBitBtn), QToolButton (TSpeedButton), QFileDialog
// (TOpenDialog, TSaveDialog), QTabWidget and its pages (TPageControl,
// TTabSheet), QTableView (TStringGrid). Anything else, e.g. QSlider (TTrackBar)
// or QListWidget (TListBox), is a programming error of the window and is
// reported in a warning box each time.
//
// A control whose dynamic property "Tag" is -1000 is never stored or loaded.
// Windows set Tag as a dynamic property of the QWidget (in a .ui file:
// <property name="Tag" stdset="0"><number>-1000</number></property>).
#pragma once

#include <QWidget>
#include <string>

#include "platform/IniFile.h"

inline constexpr int kTagNotStored = -1000;

void SaveControlToIni(QWidget* control, platform::TIniFile& ini, const std::string& section);
// Missing keys and values that do not convert leave the control as it is.
// A radio group's signals are blocked while it is set, so loading runs none of
// its handlers.
void LoadControlFromIni(QWidget* control, const platform::TIniFile& ini,
                        const std::string& section);

// Every widget of the window whose direct parent is a tab sheet, under the
// sheet's caption as it is now: sheets in tab order, and on a sheet in the
// order of its children (the order of creation unless one was raised).
void SaveFormToIni(QWidget* form, platform::TIniFile& ini);
void LoadFormFromIni(QWidget* form, const platform::TIniFile& ini);
