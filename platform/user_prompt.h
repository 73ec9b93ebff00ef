#pragma once
// Modal questions and messages for the user, reached through the main-thread
// dispatcher so any thread may ask.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank ScriptedAnswers;
}  // namespace platform::lock_rank

namespace platform {

// Each kind of message has its own box: an error is not a success report.
enum class MessageKind { Error, Warning, Information };

class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    // The front-most Yes/No question; true only for Yes. Runs on the main thread.
    virtual bool askYesNo(const std::string& text) = 0;
    // A modal message box of that kind. Runs on the main thread.
    virtual void showMessage(const std::string& text, MessageKind kind) = 0;
    // The error box.
    void showMessage(const std::string& text) { showMessage(text, MessageKind::Error); }
    // A warning the user closes when they like: shown, and the call returns
    // at once (nothing waits for it). Runs on the main thread. Without a box
    // of its own, the warning message.
    virtual void showNotice(const std::string& text) { showMessage(text, MessageKind::Warning); }
};

// Answers from a script, records every question and message (tests). When the
// script is exhausted the answer is No, the safe choice.
class ScriptedPrompt final : public UserPrompt {
public:
    void scriptAnswers(std::initializer_list<bool> answers);
    bool askYesNo(const std::string& text) override;
    using UserPrompt::showMessage;
    void showMessage(const std::string& text, MessageKind kind) override;
    std::vector<std::string> questions() const;
    // Every message of every kind, in order; their kinds alongside.
    std::vector<std::string> messages() const;
    std::vector<MessageKind> messageKinds() const;

private:
    mutable TRankedMutex lock_{lock_rank::ScriptedAnswers};
    std::deque<bool> answers_;
    std::vector<std::string> questions_;
    std::vector<std::string> messages_;
    std::vector<MessageKind> kinds_;
};

// The installed prompt (a ScriptedPrompt with no answers until one is installed:
// nobody is there to say Yes). The caller keeps an installed prompt alive.
UserPrompt& userPrompt();
void setUserPrompt(UserPrompt* prompt);

// Asks through the dispatcher, from any thread.
bool askYesNoOnMainThread(const std::string& text);
void showMessageOnMainThread(const std::string& text, MessageKind kind = MessageKind::Error);
// Posts the notice to the main thread and returns without waiting for it.
void showNoticeOnMainThread(const std::string& text);

}  // namespace platform
