/*
 * Holds the process-wide prompt and carries questions and messages to it through the dispatcher.
 * The prompt is looked up inside the dispatched call, so the one installed when that call runs
 * gets the text.
 */
#include "platform/user_prompt.h"

#include <atomic>

#include "platform/dispatcher.h"

namespace platform {

void ScriptedPrompt::scriptAnswers(std::initializer_list<bool> answers) {
    std::lock_guard g(lock_);
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

bool ScriptedPrompt::askYesNo(const std::string& text) {
    std::lock_guard g(lock_);
    questions_.push_back(text);
    // The question is already recorded, so a test also sees those the script had no answer for.
    if (answers_.empty()) return false;
    bool a = answers_.front();
    answers_.pop_front();
    return a;
}

void ScriptedPrompt::showMessage(const std::string& text, MessageKind kind) {
    std::lock_guard g(lock_);
    // Both lists grow under the same lock, which keeps a message and its kind at the same index.
    messages_.push_back(text);
    kinds_.push_back(kind);
}

std::vector<std::string> ScriptedPrompt::questions() const {
    std::lock_guard g(lock_);
    return questions_;
}

std::vector<std::string> ScriptedPrompt::messages() const {
    std::lock_guard g(lock_);
    return messages_;
}

std::vector<MessageKind> ScriptedPrompt::messageKinds() const {
    std::lock_guard g(lock_);
    return kinds_;
}

namespace {
ScriptedPrompt nobodyThere;
std::atomic<UserPrompt*> installed{nullptr};
}  // namespace

UserPrompt& userPrompt() {
    UserPrompt* p = installed.load();
    return p ? *p : nobodyThere;
}

void setUserPrompt(UserPrompt* prompt) { installed.store(prompt); }

bool askYesNoOnMainThread(const std::string& text) {
    bool answer = false;
    dispatcher().invoke([&] { answer = userPrompt().askYesNo(text); });
    return answer;
}

void showMessageOnMainThread(const std::string& text, MessageKind kind) {
    dispatcher().invoke([&] { userPrompt().showMessage(text, kind); });
}

void showNoticeOnMainThread(const std::string& text) {
    // The text is captured by copy because the caller's string may be gone when the posted call
    // runs.
    dispatcher().post([text] { userPrompt().showNotice(text); });
}

}  // namespace platform
