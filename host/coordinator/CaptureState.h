#pragma once

namespace quillory::host {

// Where the capture machine is. The coordinator moves it through recording and
// stopping; the completion pipeline ends the processing of a stopped recording
// and reports `isRecording` with each of its events.
struct CaptureState {
    // A recording runs and has not been asked to stop.
    bool isRecording = false;
    // A stopped recording is being transcribed, cleaned, chosen or inserted.
    bool isProcessing = false;
};

}  // namespace quillory::host
