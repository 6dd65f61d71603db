/*
 * Holds the states and signals of a voice player and the machine that moves between them, kept
 * apart from sound, network and views. Callers use the short named methods, which all end in
 * changeStateWithSignal; the outcome comes back through the delegate, and one question, whether
 * the audio is buffered, goes out through the second interface. Both are held weakly and are for
 * the owner to set. Without a delegate the machine still changes state, and without inputs it
 * treats the audio as not buffered.
 */
#pragma once
#include <cstdint>
#include <memory>

// The numbers matter: the range test takes values up to BufferFinished as real states, so None has
// to stay above them.
enum QZAudioPlayerControllerStateMachineState : unsigned {
    QZAudioPlayerControllerStateMachineStateIdle = 0,
    QZAudioPlayerControllerStateMachineStateDelaying = 1,
    QZAudioPlayerControllerStateMachineStatePlaying = 2,
    QZAudioPlayerControllerStateMachineStatePausing = 3,
    QZAudioPlayerControllerStateMachineStateBuffering = 4,
    QZAudioPlayerControllerStateMachineStateBufferFinished = 5,
    QZAudioPlayerControllerStateMachineStateNone = 6,
};

// Total is the bound for the range test, not a signal; a new signal goes before it and raises it.
enum QZAudioPlayerControllerStateMachineInputSignal : unsigned {
    QZAudioPlayerControllerStateMachineInputSignalStarted = 0,
    QZAudioPlayerControllerStateMachineInputSignalStopped = 1,
    QZAudioPlayerControllerStateMachineInputSignalPaused = 2,
    QZAudioPlayerControllerStateMachineInputSignalToggled = 3,
    QZAudioPlayerControllerStateMachineInputSignalPlayFinished = 4,
    QZAudioPlayerControllerStateMachineInputSignalDelayFinished = 5,
    QZAudioPlayerControllerStateMachineInputSignalBufferFinished = 6,
    QZAudioPlayerControllerStateMachineInputSignalBufferFailed = 7,
    // Sent by the machine to itself to leave BufferFinished, so it has no named method below.
    QZAudioPlayerControllerStateMachineInputSignalContinue = 8,
    QZAudioPlayerControllerStateMachineInputSignalTotal = 9,
};

class QZAudioPlayerStateMachine;

class QZAudioPlayerStateMachineDelegate {
public:
    virtual ~QZAudioPlayerStateMachineDelegate() = default;
    // When this is called, machine.state() already returns the same value as state.
    virtual void stateMachineDidChangeToState(QZAudioPlayerStateMachine& machine, unsigned state) = 0;
};

class QZAudioPlayerStateMachineAdditionalInputs {
public:
    virtual ~QZAudioPlayerStateMachineAdditionalInputs() = default;
    // Asked only for the Idle state on Started or Toggled, before any change is stored.
    virtual bool stateMachineAudioIsBuffered(QZAudioPlayerStateMachine& machine) = 0;
};

// The saved-voice player's six states and nine signals. Every change is
// told to the delegate, whose actions may send further signals from inside
// the report; the machine's own step (BufferFinished passes on to Playing)
// runs after it on the state current then. Main thread.
class QZAudioPlayerStateMachine {
public:
    QZAudioPlayerStateMachine() = default;
    QZAudioPlayerStateMachine(const QZAudioPlayerStateMachine&) = delete;
    QZAudioPlayerStateMachine& operator=(const QZAudioPlayerStateMachine&) = delete;

    unsigned state() const { return state_; }
    std::weak_ptr<QZAudioPlayerStateMachineDelegate> delegate;
    std::weak_ptr<QZAudioPlayerStateMachineAdditionalInputs> additionalInputs;

    // The next state, or None for no change.
    unsigned nextStateWithCurrentState(unsigned state, unsigned signal);
    void changeStateWithSignal(unsigned signal);

    void started() { changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalStarted); }
    void stopped() { changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalStopped); }
    void paused() { changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalPaused); }
    void toggled() { changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalToggled); }
    void playFinished() { changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalPlayFinished); }
    void delayFinished() { changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalDelayFinished); }
    void bufferFinished() { changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalBufferFinished); }
    void bufferFailed() { changeStateWithSignal(QZAudioPlayerControllerStateMachineInputSignalBufferFailed); }

private:
    unsigned state_ = QZAudioPlayerControllerStateMachineStateIdle;
};
