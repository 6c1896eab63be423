/*
 * Tests the EditorServices seam through which editors reach the main window. RecordingServices
 * stands in for that window and counts live command holds. InstalledServicesTest installs it for
 * each test and puts back whatever was installed before, so the free functions the editors call
 * can be checked against it. With nothing installed, those functions do nothing that needs
 * services. The last tests check that the main form installs itself while it exists, answers from
 * its list box and check boxes, and keeps nested device commands held until the outermost ends.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "readers/ReaderKit.h"

namespace {

// Services that only record what the editors ask of them.
class RecordingServices : public EditorServices {
 public:
  // Each live Hold adds one to held and takes it back when destroyed, so DeviceCommandRunning is
  // true exactly while some Hold lives; it keeps a reference, so it must not outlive its
  // RecordingServices.
  class Hold : public DeviceCommandScope {
   public:
    explicit Hold(RecordingServices& services) : services_(services) { ++services_.held; }
    ~Hold() override { --services_.held; }

   private:
    RecordingServices& services_;
  };

  QWidget* MainWindow() override { return &window; }
  std::int32_t SelectedLine() const override { return line; }
  void SelectLine(std::int32_t index) override {
    line = index;
    calls.push_back("select " + std::to_string(index));
  }
  void RefreshUnitList() override {
    line = -1;
    calls.push_back("refresh");
  }
  bool StopOnError() const override { return false; }
  bool AutoEndConfiguration() const override { return false; }
  ReadRunParts ReadParts() const override { return {}; }
  std::string SelectedHardware() const override { return {}; }
  platform::TDateTime LocalTime() const override { return 0; }
  // Records the origin window of every hold, ignoring the input kind, so tests can check which
  // window each command ran for.
  std::unique_ptr<DeviceCommandScope> HoldDeviceCommand(QWidget* origin, OriginInput) override {
    origins.push_back(origin);
    return std::make_unique<Hold>(*this);
  }
  bool DeviceCommandRunning() const override { return held > 0; }
  bool OpenSelectedHardware() override { return false; }
  void ObtainAccess(std::int32_t, std::int32_t) override {}
  void ShowAccessLevel() override {}
  bool StartConfigWithPassword(std::int32_t, std::string&) override { return false; }
  bool StartUnitConfiguration(QWidget*, std::int32_t, std::int32_t, std::string&) override {
    return false;
  }
  void ChangeUnitID(std::int32_t) override {}
  bool AssignNewUnitID(std::int32_t, std::int32_t) override { return false; }
  void GenerateCodeTable() override {}
  void ReadUnitRecords(std::int32_t) override {}
  void ReadUnitCards(std::int32_t) override {}
  void ReadUnitConfiguration(std::int32_t) override {}
  void ReadUnitCodeTable(std::int32_t) override {}
  std::int32_t ReadUnitMemorySize(std::int32_t) override { return 0; }
  std::int32_t ReadCardCount(std::int32_t) override { return -1; }
  void PlaceFormOnMainFormMonitor(QWidget*, std::int32_t, std::int32_t) override {}

  QWidget window;
  std::int32_t line = -1;
  int held = 0;
  std::vector<QWidget*> origins;  // of each device command held
  std::vector<std::string> calls;
};

class InstalledServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = InstallEditorServices(&services);
    UnitList.resize(2);
  }
  void TearDown() override {
    // InstallEditorServices returned the previous services in SetUp; putting them back keeps this
    // fake from reaching other tests.
    InstallEditorServices(previous_);
    UnitList.clear();
  }

  testing_support::RecordingProgress progress;
  RecordingServices services;

 private:
  EditorServices* previous_ = nullptr;
};

TEST_F(InstalledServicesTest, EditorsFindTheSelectedEntryThroughThem) {
  services.line = 1;
  EXPECT_EQ(SelectedUnitIndex(), 1);
  // A line the list does not hold is no selection.
  services.line = 2;
  EXPECT_EQ(SelectedUnitIndex(), -1);

  // The list box is rebuilt first, then the entry's line selected again.
  RefreshUnitLine(0);
  // refresh set line to -1, then select 0 set it to 0, which the next check reads back.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"refresh", "select 0"}));
  EXPECT_EQ(SelectedUnitIndex(), 0);
  EXPECT_EQ(MainWindow(), &services.window);
}

// Each as the work of the window it runs for, whether or not that window is
// active when it begins.
TEST_F(InstalledServicesTest, EditorCommandsHoldTheirDeviceCommandForTheWholeRun) {
  QWidget editor;
  int heldInside = 0;
  // Inside the callback exactly one hold is live; it is released as soon as RunAsDeviceCommand
  // returns.
  RunAsDeviceCommand(&editor, [&] { heldInside = services.held; });
  EXPECT_EQ(heldInside, 1);
  EXPECT_EQ(services.held, 0);

  {
    EditorCommand command(editor);
    EXPECT_EQ(services.held, 1);
    // Restore gives the windows back but keeps the hold, so held stays 1 until the command object
    // is destroyed.
    command.Restore();
    EXPECT_EQ(services.held, 1);
  }
  EXPECT_EQ(services.held, 0);
  // One origin comes from RunAsDeviceCommand and one from EditorCommand, both the editor passed
  // in.
  EXPECT_EQ(services.origins, (std::vector<QWidget*>{&editor, &editor}));
}

TEST(NoEditorServicesTest, EditorsDoNothingThatNeedsThem) {
  EditorServices* const previous = InstallEditorServices(nullptr);
  testing_support::RecordingProgress progress;
  UnitList.resize(1);
  bool ran = false;
  // With no services, the callback is skipped instead of being run without a held command.
  RunAsDeviceCommand(nullptr, [&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(SelectedUnitIndex(), -1);
  EXPECT_EQ(HoldEditorDeviceCommand(), nullptr);
  // An editor command still disables its window and gives it back.
  QWidget editor;
  {
    EditorCommand command(editor);
    EXPECT_FALSE(editor.isEnabled());
  }
  EXPECT_TRUE(editor.isEnabled());
  UnitList.clear();
  InstallEditorServices(previous);
}

class MainWindowServicesTest : public MainFormTest {};

TEST_F(MainWindowServicesTest, TheMainWindowIsTheServicesWhileItExists) {
  CreateForm();
  // Creating the form installs it as the services; reset below destroys it and leaves none
  // installed.
  EXPECT_EQ(CurrentEditorServices(), static_cast<EditorServices*>(form.get()));
  EXPECT_EQ(CurrentEditorServices()->MainWindow(), form.get());
  form.reset();
  EXPECT_EQ(CurrentEditorServices(), nullptr);
}

TEST_F(MainWindowServicesTest, TheyAnswerWithTheWindowsBoxesAndList) {
  CreateForm();
  EditorServices& services = *form;
  UnitList.resize(3);
  form->RefreshUnitList();
  services.SelectLine(2);
  EXPECT_EQ(form->Vypis->currentRow(), 2);
  form->Vypis->setCurrentRow(1);
  EXPECT_EQ(services.SelectedLine(), 1);

  struct Boxes {
    bool stop, autoEnd, records, cards, configuration;
  };
  // The second set is the first inverted, so each box is seen mapped both checked and unchecked.
  for (const Boxes boxes :
       {Boxes{true, false, true, false, true}, Boxes{false, true, false, true, false}}) {
    form->StopCB->setChecked(boxes.stop);
    form->AutoKonecCB->setChecked(boxes.autoEnd);
    form->RecordCB->setChecked(boxes.records);
    form->CardCB->setChecked(boxes.cards);
    form->ConfigCB->setChecked(boxes.configuration);
    EXPECT_EQ(services.StopOnError(), boxes.stop);
    EXPECT_EQ(services.AutoEndConfiguration(), boxes.autoEnd);
    const EditorServices::ReadRunParts parts = services.ReadParts();
    EXPECT_EQ(parts.records, boxes.records);
    EXPECT_EQ(parts.cards, boxes.cards);
    EXPECT_EQ(parts.configuration, boxes.configuration);
  }

  // LocalTime reads the form's CurrentTime hook, so a fixed 45000.5 comes back unchanged.
  form->CurrentTime = [] { return platform::TDateTime{45000.5}; };
  EXPECT_EQ(services.LocalTime(), 45000.5);
}

TEST_F(MainWindowServicesTest, AnEditorsDeviceCommandIsTheMainWindowsAndNests) {
  CreateForm();
  form->DeviceListTimer->start();
  {
    const auto outer = HoldEditorDeviceCommand();
    {
      // Releasing the inner hold must not end the command: the timer and ZapsatBtn come back only
      // when outer is released.
      const auto inner = HoldEditorDeviceCommand();
      EXPECT_TRUE(form->DeviceCommandRunning());
    }
    EXPECT_TRUE(form->DeviceCommandRunning());
    EXPECT_FALSE(form->DeviceListTimer->isActive());
    EXPECT_FALSE(form->ZapsatBtn->isEnabled());
  }
  EXPECT_FALSE(form->DeviceCommandRunning());
  EXPECT_TRUE(form->DeviceListTimer->isActive());
  EXPECT_TRUE(form->ZapsatBtn->isEnabled());
}

}  // namespace
