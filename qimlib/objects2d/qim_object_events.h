#pragma once
// CObjectEvents: what sounds and buttons tell the presentation above them (started, stopped, pressed,
// clicked). The presentation installs the receiver; without one the events go nowhere.

class CButtonBase;
class CNamed2;

class CObjectEvents {
public:
    virtual ~CObjectEvents() = default;
    // Sounds report only while this is true (the world runs scripts), and run their script methods then.
    virtual bool SoundEventsWanted() const = 0;
    virtual void OnObjectStarted(CNamed2 *object) = 0;
    virtual void OnObjectStopped(CNamed2 *object) = 0;
    virtual void OnButtonDown(CButtonBase *button) = 0;
    virtual void OnButtonClick(CButtonBase *button) = 0;
};

// The receiver of every 2D object's events (not owned; null for none).
void SetObjectEvents(CObjectEvents *events);
CObjectEvents *GetObjectEvents();
