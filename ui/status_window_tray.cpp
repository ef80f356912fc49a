// The main notification-area icon and its animation thread. Between
// StartAnimation and StopAnimation the thread is the icon object's only user;
// what it reads of the window are single words (running flag, warning state,
// settings) and two texts that it copies under their own locks (the CPU text
// and the caption text).
#include <iterator>

#include "monitor/message_texts.h"
#include "monitor/settings.h"
#include "ui/animation_choice.h"
#include "ui/resources.h"
#include "ui/status_window.h"
#include "platform/system/translate.h"

void StatusWindow::StartAnimation() {
  if (animeThread_ != nullptr) return;

  mainIcon_.Setup(Module(), GetSafeHwnd(), 0, kMainIconCapacity);
  mainIcon_.SetMessage(WM_TRAYNOTIFY);
  mainIcon_.SetTip(caption_.Get());
  for (int resource : {IDI_HEAT0, IDI_HEAT1, IDI_HEAT2, IDI_HEAT3, IDI_STOPPED}) {
    mainIcon_.AddIcon(resource);
  }
  mainIcon_.SetSequence(kWarningSequence.data(), static_cast<int>(kWarningSequence.size()));
  mainIcon_.ShowIcon(0);
  // Where no one sees the icon there is nothing to animate: no thread, and
  // the icon object's destructor removes the icon.
  if (!win::GetBackend().ShowsNotificationIcons()) return;

  // Each wait reads its length when it begins, so a reload of the settings
  // takes effect at the next wait. A stop request ends a wait at once, and the
  // thread then ends between two steps.
  auto thread = win::Thread::Create([this] {
    if (!win::Sleep(AnimeWaitMs(settings_))) return;
    do {
      AnimateStep();
    } while (win::Sleep(AnimeIntervalMs(settings_)));
  });
  if (thread == nullptr) {
    ShowMessage(win::Tr(msg::kThreadCreateFailed), MessageKind::Error);
    RecordFailure(win::Tr("cannot start: the animation thread cannot be created"));
    RequestExit();
    return;
  }
  animeThreadId_ = thread->Id();
  const bool idle = thread->SetPriority(win::THREAD_PRIORITY_IDLE);
  animeThread_ = std::move(thread);
  if (!idle) ShowMessage(win::Tr(msg::kPriorityFailed), MessageKind::Error);
}

void StatusWindow::StopAnimation() {
  if (animeThread_ == nullptr) return;
  animeThread_->RequestStop();
  animeThread_->Join();
  animeThread_.reset();
  animeThreadId_ = 0;
  mainIcon_.RemoveIcon();
  mainIcon_.Release();
}

void StatusWindow::AnimateStep() {
  const AnimationChoice choice = ChooseAnimationPicture(
      running_.load(), warningState_.load(), texts_.CPU.Get(), settings_.WarnCPUTemp.load());
  // The tip goes out with the picture in the same notification.
  mainIcon_.SetTip(caption_.Get());
  if (choice.nextFrame) {
    mainIcon_.NextFrame();
  } else {
    mainIcon_.ChangeIcon(choice.slot);
  }
}
