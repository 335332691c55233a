#pragma once

#include "counter/announcement.h"

#include <functional>

// The announcement's item source with what the counter's status wants to know of it: a code
// whose items were read is an announcement, a mark that could not be written a failure.
// Everything else passes through unchanged.
class ReportedItems : public ItemSource {
public:
  ReportedItems(ItemSource &items, std::function<void()> announced,
                std::function<void()> markFailed)
      : items_(items), announced_(std::move(announced)), markFailed_(std::move(markFailed)) {}

  bool LockCode(const QString &code) override { return items_.LockCode(code); }
  void UnlockCode() override { items_.UnlockCode(); }
  bool OpenPass(Pass pass, const QString &code) override {
    const bool opened = items_.OpenPass(pass, code);
    if (opened && pass == Pass::Meals)
      announced_();
    return opened;
  }
  int RowCount() const override { return items_.RowCount(); }
  const RecordSource &Row() const override { return items_.Row(); }
  QString TextField(const QString &name) const override { return items_.TextField(name); }
  int IntField(const QString &name) const override { return items_.IntField(name); }
  void Next() override { items_.Next(); }
  MarkOutcome MarkHandedOut() override {
    const MarkOutcome outcome = items_.MarkHandedOut();
    if (outcome == MarkOutcome::Gone || outcome == MarkOutcome::Failed)
      markFailed_();
    return outcome;
  }

private:
  ItemSource &items_;
  std::function<void()> announced_;
  std::function<void()> markFailed_;
};
