#pragma once
// The whole reactive layer.

#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/Combine.h"
#include "platform/rx/DisposableGroup.h"
#include "platform/rx/Error.h"
#include "platform/rx/MainThread.h"
#include "platform/rx/ManualScheduler.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Observer.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Sources.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Subscription.h"
#include "platform/rx/Unit.h"
