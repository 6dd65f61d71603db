/*
 * Works out the next state from the current one and a signal, then stores and reports it. A signal
 * with no rule in the current state gives None and is dropped without a report. Toggling an idle
 * machine whose audio isn't buffered gives Buffering; when the buffer signal comes, BufferFinished
 * is reported and the machine moves on to Playing with a second report.
 */
#include "work/treasure/detail/controller/QZAudioPlayerStateMachine.h"

#include <cassert>

unsigned QZAudioPlayerStateMachine::nextStateWithCurrentState(unsigned state, unsigned signal)
{
    assert(signal < QZAudioPlayerControllerStateMachineInputSignalTotal && state <= QZAudioPlayerControllerStateMachineStateBufferFinished);
    // Repeats the assertion's test because assert compiles to nothing under NDEBUG. None itself,
    // 6, lies above BufferFinished, 5, and so is refused as a current state.
    if (signal >= QZAudioPlayerControllerStateMachineInputSignalTotal || state > QZAudioPlayerControllerStateMachineStateBufferFinished)
        return QZAudioPlayerControllerStateMachineStateNone;
    switch (state) {
    case QZAudioPlayerControllerStateMachineStateIdle:
        if (signal == QZAudioPlayerControllerStateMachineInputSignalStarted || signal == QZAudioPlayerControllerStateMachineInputSignalToggled) {
            auto inputs = additionalInputs.lock();
            // With no inputs object left to ask, the audio counts as not buffered and the machine
            // goes to Buffering.
            const bool buffered = inputs && inputs->stateMachineAudioIsBuffered(*this);
            return buffered ? QZAudioPlayerControllerStateMachineStateDelaying : QZAudioPlayerControllerStateMachineStateBuffering;
        }
        break;
    case QZAudioPlayerControllerStateMachineStateDelaying:
        if (signal == QZAudioPlayerControllerStateMachineInputSignalDelayFinished)
            return QZAudioPlayerControllerStateMachineStatePlaying;
        break;
    case QZAudioPlayerControllerStateMachineStatePlaying:
        if (signal == QZAudioPlayerControllerStateMachineInputSignalStopped || signal == QZAudioPlayerControllerStateMachineInputSignalPlayFinished)
            return QZAudioPlayerControllerStateMachineStateIdle;
        if (signal == QZAudioPlayerControllerStateMachineInputSignalPaused || signal == QZAudioPlayerControllerStateMachineInputSignalToggled)
            return QZAudioPlayerControllerStateMachineStatePausing;
        break;
    case QZAudioPlayerControllerStateMachineStatePausing:
        // Resuming goes straight to Playing, with neither the buffer question nor the delay of a
        // start from Idle.
        if (signal == QZAudioPlayerControllerStateMachineInputSignalStarted || signal == QZAudioPlayerControllerStateMachineInputSignalToggled)
            return QZAudioPlayerControllerStateMachineStatePlaying;
        if (signal == QZAudioPlayerControllerStateMachineInputSignalStopped)
            return QZAudioPlayerControllerStateMachineStateIdle;
        break;
    case QZAudioPlayerControllerStateMachineStateBuffering:
        if (signal == QZAudioPlayerControllerStateMachineInputSignalBufferFinished)
            return QZAudioPlayerControllerStateMachineStateBufferFinished;
        if (signal == QZAudioPlayerControllerStateMachineInputSignalBufferFailed)
            return QZAudioPlayerControllerStateMachineStateIdle;
        break;
    case QZAudioPlayerControllerStateMachineStateBufferFinished:
        return QZAudioPlayerControllerStateMachineStatePlaying;
    default:
        break;
    }
    return QZAudioPlayerControllerStateMachineStateNone;
}

void QZAudioPlayerStateMachine::changeStateWithSignal(unsigned signal)
{
    const unsigned next = nextStateWithCurrentState(state_, signal);
    if (next == QZAudioPlayerControllerStateMachineStateNone)
        return;
    // Stored before the report so that the listener sees the new state, and a signal it sends is
    // judged against it.
    state_ = next;
    if (auto listener = delegate.lock())
        listener->stateMachineDidChangeToState(*this, state_);
    // Tests state_ again instead of next: a listener that sent a signal during the report may
    // already have moved the machine on, and then no Continue is due.
    if (state_ == QZAudioPlayerControllerStateMachineStateBufferFinished)
        changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalContinue);
}
