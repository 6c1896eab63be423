/*
 * Checks what ReaderSession::ObtainAccess writes into a unit entry when the stored AccessPassword
 * is refused and the TVlastnostiForm login dialog has to be used. The password the dialog gets
 * accepted is kept as LoginPassword. The entry takes a code table only when one was chosen from a
 * file in that dialog. A cancelled login leaves the entry's own table, even though
 * CurrentCodeTable was changed while the dialog was open.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "MainFormFixture.h"
#include "NextDialog.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BusCommands.h"
#include "readers/ReaderSession.h"

namespace {

class ReaderSessionLoginTest : public MainFormTest {};

// A dialog confirmed without a table used to write the table current (for an
// entry that knows none, the default one) into the entry.
TEST_F(ReaderSessionLoginTest, TheEntryTakesOnlyATableChosenInTheLoginDialog) {
  CreateForm();
  CodeTableArray chosen{};
  // Each byte is i * 11 + 5, so the chosen table can never equal the all-zero table the entry
  // keeps when no file is chosen.
  for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i] = static_cast<std::uint8_t>(i * 11 + 5);
  QTemporaryDir dir;
  const QString file = dir.filePath("zvolena.CodeTable");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(chosen.data()), chosen.size());
  }
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "table chosen" : "no table chosen");
    UnitList = {NewBareUnit(40, dtRozhraniCtecky)};
    CurrentCodeTable = DefaultCodeTable;
    AccessPassword = "spatne";
    ReaderSession session(
        [](std::int32_t, const std::string& password) { return password == "dobre" ? 1 : 0; });
    NextDialog<TVlastnostiForm> login([&](TVlastnostiForm* d) {
      d->HesloEdit->setText("dobre");
      d->CodeTableEdit->setText(choose ? file : QString());
      d->OKBtn->click();
    });

    ASSERT_TRUE(session.ObtainAccess(40, std::nullopt, 0));

    EXPECT_TRUE(login.Seen());
    EXPECT_EQ(session.LoginPassword, "dobre");
    EXPECT_EQ(UnitList[0].CodeTable, choose ? chosen : CodeTableArray{});
  }
}

TEST_F(ReaderSessionLoginTest, ACancelledLoginLeavesTheEntrysTable) {
  CreateForm();
  UnitList = {NewBareUnit(40, dtRozhraniCtecky)};
  CodeTableArray own{};
  own.fill(0x21);
  UnitList[0].CodeTable = own;
  AccessPassword = "spatne";
  ReaderSession session([](std::int32_t, const std::string&) { return 0; });
  NextDialog<TVlastnostiForm> login([](TVlastnostiForm* d) {
    CurrentCodeTable.fill(0x55);  // as a table loaded and then given up
    d->CancelBtn->click();
  });

  EXPECT_FALSE(session.ObtainAccess(40, std::nullopt, 0));

  EXPECT_TRUE(login.Seen());
  EXPECT_EQ(UnitList[0].CodeTable, own);
}

}  // namespace
