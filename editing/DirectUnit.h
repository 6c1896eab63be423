// The step at the head of an editor command that addresses its unit over a
// direct link: a Gatel unit on USB or a Gatel 2015 unit over Bluetooth. Alone
// on its link, a unit takes every packet as its own whatever address it
// carries, so a link opened for another unit (the hardware switched while the
// editor stayed open, a list entry whose radio now holds another unit) would
// read and write that unit in the editor's name.
#pragma once

class EditorCommand;

inline constexpr char kMsgUnitDoesNotAnswer[] = "Zařízení neodpovídá";

// False when the unit on the direct link tells another address than entry
// `index`'s: `command`, when given, gives its window back first, the entry's
// unit is said not to answer (error, Abort), and nothing is read or written.
// True on any other link, and for a unit that does not tell its address (it
// meets the command's own failure, as before).
bool DirectUnitOrTell(int index, EditorCommand* command = nullptr);
