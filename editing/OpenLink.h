// The step at the head of the editor commands that talk to a unit over the
// FTDI link: a link found closed is opened again from the hardware selected
// in the main window.
#pragma once

class EditorCommand;

inline constexpr char kMsgUsbInterface[] = "Chyba USB rozhraní";

// Which connections need the FTDI link.
enum class LinkNeed {
  kAnyConnection,    // the first-generation editor: whatever the connection
  kFtdiConnections,  // the 2015 editor: the configurator and the units on USB;
                     // Bluetooth and no connection go on without it
};

// What a command does when the link stays closed.
enum class LinkClosed {
  kTell,   // "Chyba USB rozhraní" (error, Abort)
  kQuiet,  // nothing
};

// When `need` asks for the link and it is closed, the main window opens the
// selected hardware again, as a device command. True when the command may go
// on. Otherwise `command`, when given, gives its window back first, and
// `closed` says whether a box follows.
bool OpenLinkOrTell(LinkNeed need, LinkClosed closed, EditorCommand* command = nullptr);
