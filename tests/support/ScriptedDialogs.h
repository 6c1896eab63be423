// Dialogs for tests: every box is recorded, answers come from a queue, and a
// box nobody expected fails the test. Web and mail addresses handed to the
// desktop are recorded too, and none is opened.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace testing_support {

struct ShownBox {
  std::string text;
  platform::MsgKind kind;
  platform::MsgButtons buttons;
  std::string caption;
};

class ScriptedDialogs : public platform::Dialogs {
 public:
  // Installs itself until destroyed; any answer left unused fails the test.
  ScriptedDialogs();
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // The next message box is answered with `answer`.
  void AnswerNext(platform::ModalResult answer) { answers_.push_back(answer); }
  // The next input box returns `value` (nullopt: cancelled).
  void AnswerNextInput(std::optional<std::string> value) { inputs_.push_back(std::move(value)); }
  // The next open or save dialog returns `path` (nullopt: cancelled) with the
  // filter item `filterIndex` chosen (counted from 1). A save dialog takes
  // `path` as the name typed: without an extension it gets the one the real
  // dialog adds, before the dialog asks whether to replace the file.
  void AnswerNextFile(std::optional<std::string> path, int filterIndex = 1) {
    files_.push_back({std::move(path), filterIndex});
  }

  // Called as each message box shows, before it is answered: a test looks at
  // the windows behind it here.
  std::function<void(const ShownBox&)> OnBox;

  const std::vector<ShownBox>& Boxes() const { return boxes_; }
  // Texts of the boxes shown so far, in order.
  std::vector<std::string> Texts() const;
  const std::vector<std::string>& InputPrompts() const { return inputPrompts_; }
  const std::vector<platform::FileDialogOptions>& FileDialogs() const { return fileDialogs_; }
  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
  // The files a save dialog asked about before replacing them, the user
  // agreeing each time.
  const std::vector<std::string>& ReplaceQuestions() const { return replaceQuestions_; }
  void Clear();

  platform::ModalResult MessageBox(const std::string& text, platform::MsgKind kind,
                                   platform::MsgButtons buttons,
                                   const std::string& caption = {}) override;
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFile(const platform::FileDialogOptions& options, std::string& path,
                int* chosenFilter = nullptr) override;
  bool SaveFile(const platform::FileDialogOptions& options, std::string& path,
                int* chosenFilter = nullptr) override;

 private:
  struct FileAnswer {
    std::optional<std::string> path;
    int filterIndex;
  };
  // The next answer, recorded; nullopt when the dialog was cancelled.
  std::optional<FileAnswer> NextFile(const platform::FileDialogOptions& options);

  std::deque<platform::ModalResult> answers_;
  std::deque<std::optional<std::string>> inputs_;
  std::deque<FileAnswer> files_;
  std::vector<ShownBox> boxes_;
  std::vector<std::string> inputPrompts_;
  std::vector<platform::FileDialogOptions> fileDialogs_;
  std::vector<std::string> openedUrls_;
  std::vector<std::string> replaceQuestions_;
};

}  // namespace testing_support
