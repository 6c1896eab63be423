/*
 * Stands in for the program's dialogs: each is recorded first, then answered from its own queue in
 * order, and an empty queue adds a failure and returns as if cancelled. Open and save share one
 * queue through NextFile; a save answer gets the chosen filter's extension, and an existing path
 * is noted as a replace question.
 */
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/Shell.h"

namespace testing_support {

using platform::ModalResult;

ScriptedDialogs::ScriptedDialogs() {
  platform::SetDialogs(this);
  // Every URL is recorded and reported as opened, so nothing reaches the desktop.
  platform::SetUrlOpener([this](const std::string& url) {
    openedUrls_.push_back(url);
    return true;
  });
}

ScriptedDialogs::~ScriptedDialogs() {
  platform::SetDialogs(nullptr);
  platform::SetUrlOpener(nullptr);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " message-box answer(s) never used";
  EXPECT_TRUE(inputs_.empty()) << inputs_.size() << " input-box answer(s) never used";
  EXPECT_TRUE(files_.empty()) << files_.size() << " file-dialog answer(s) never used";
}

std::vector<std::string> ScriptedDialogs::Texts() const {
  std::vector<std::string> texts;
  for (const auto& b : boxes_) texts.push_back(b.text);
  return texts;
}

// Clears the records only; queued answers stay and are still checked at destruction.
void ScriptedDialogs::Clear() {
  boxes_.clear();
  inputPrompts_.clear();
  fileDialogs_.clear();
  openedUrls_.clear();
  replaceQuestions_.clear();
}

ModalResult ScriptedDialogs::MessageBox(const std::string& text, platform::MsgKind kind,
                                        platform::MsgButtons buttons, const std::string& caption) {
  boxes_.push_back({text, kind, buttons, caption});
  // OnBox sees the box before an answer is taken, even when none is queued.
  if (OnBox) OnBox(boxes_.back());
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected message box: \"" << text << "\"";
    return ModalResult::mrNone;
  }
  const ModalResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

bool ScriptedDialogs::InputBox(const std::string& caption, const std::string& prompt,
                               std::string& value) {
  inputPrompts_.push_back(prompt);
  if (inputs_.empty()) {
    ADD_FAILURE() << "unexpected input box: \"" << caption << "\" / \"" << prompt << "\"";
    return false;
  }
  auto answer = std::move(inputs_.front());
  inputs_.pop_front();
  // A queued nullopt is a cancel, and value is left as it was.
  if (!answer) return false;
  value = *answer;
  return true;
}

std::optional<ScriptedDialogs::FileAnswer> ScriptedDialogs::NextFile(
    const platform::FileDialogOptions& options) {
  fileDialogs_.push_back(options);
  if (files_.empty()) {
    ADD_FAILURE() << "unexpected file dialog: \"" << options.title << "\"";
    return std::nullopt;
  }
  FileAnswer answer = std::move(files_.front());
  files_.pop_front();
  // A cancelled answer is still consumed and recorded, then looks like an empty queue to the
  // caller.
  if (!answer.path) return std::nullopt;
  return answer;
}

bool ScriptedDialogs::OpenFile(const platform::FileDialogOptions& options, std::string& path,
                               int* chosenFilter) {
  const std::optional<FileAnswer> answer = NextFile(options);
  if (!answer) return false;
  path = *answer->path;
  if (chosenFilter) *chosenFilter = answer->filterIndex;
  return true;
}

bool ScriptedDialogs::SaveFile(const platform::FileDialogOptions& options, std::string& path,
                               int* chosenFilter) {
  const std::optional<FileAnswer> answer = NextFile(options);
  if (!answer) return false;
  // A name without an extension gets the one picked from the chosen filter or the default
  // extension.
  path = platform::WithDefaultExt(
      *answer->path,
      platform::SaveExtension(options.filter, answer->filterIndex, options.defaultExt));
  // A link leading nowhere is no file there, for the real dialog too.
  std::error_code ec;
  // With an error code exists does not throw; an error counts as no file, so no question is
  // recorded.
  if (std::filesystem::exists(path, ec)) replaceQuestions_.push_back(path);
  if (chosenFilter) *chosenFilter = answer->filterIndex;
  return true;
}

}  // namespace testing_support
