#pragma once

#include "platform/rtf/RtfState.h"

#include <optional>
#include <vector>

namespace rtf {

// The states { saves and } restores. Groups deeper than MaxSavedDepth share the
// innermost state kept: what a group saves costs memory, and no real document nests
// that deep. A } with nothing to restore is let pass.
class GroupStack {
public:
    static constexpr std::size_t MaxSavedDepth = 4096;

    GroupStack()
    {
        stack_.reserve(64);
        stack_.emplace_back();
    }

    GroupState& top() { return stack_.back(); }
    const GroupState& top() const { return stack_.back(); }

    void push()
    {
        if (stack_.size() >= MaxSavedDepth)
            ++unsavedDepth_;
        else
            stack_.push_back(stack_.back());
    }

    // The state of the group the } closed, when one was saved for it.
    std::optional<GroupState> pop()
    {
        if (unsavedDepth_ > 0) {
            --unsavedDepth_;
            return std::nullopt;
        }
        if (stack_.size() <= 1)
            return std::nullopt; // a } too many: nothing to restore
        std::optional<GroupState> closed(std::move(stack_.back()));
        stack_.pop_back();
        if (stack_.size() == 1)
            lastClosed_ = *closed;
        return closed;
    }

    // Whether the document's own group is still open.
    bool documentOpen() const { return stack_.size() > 1 || unsavedDepth_ > 0; }

    // The state of the document's group as it closed, or as it stands where a file
    // that was cut off ended.
    const GroupState& documentState() const { return stack_.size() > 1 || !lastClosed_ ? stack_.back() : *lastClosed_; }

private:
    std::vector<GroupState> stack_;
    std::optional<GroupState> lastClosed_; // the document's group, once it has closed
    std::size_t unsavedDepth_ = 0;         // groups past MaxSavedDepth
};

} // namespace rtf
