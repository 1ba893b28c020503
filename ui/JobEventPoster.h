// Job events as Qt events: a job thread posts them to an object of the main
// thread, with the event number (0x8065 ended, 0x8066 started) as the Qt
// event type, and that object hands them to the controller.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "jobs/JobEvents.h"

namespace ostrel {

class JobPostedEvent : public QEvent {
public:
    explicit JobPostedEvent(const JobEvent& job) : QEvent(static_cast<QEvent::Type>(job.type)), job_(job) {}
    const JobEvent& Job() const { return job_; }

private:
    JobEvent job_;
};

class JobEventPoster : public JobEventSink {
public:
    explicit JobEventPoster(QObject& receiver) : receiver_(receiver) {}
    void PostEvent(const JobEvent& event) override {
        QCoreApplication::postEvent(&receiver_, new JobPostedEvent(event));
    }

private:
    QObject& receiver_;
};

}  // namespace ostrel
