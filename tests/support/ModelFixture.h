#pragma once
// The collaborators every document test needs: recorded user services,
// the message table and the context made of them.

#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "platform/RecordingUserServices.h"

struct TModelFixture {
    TRecordingUserServices UI;
    TAlgorithmMessages Messages;
    TModelContext Ctx{UI, Messages};
};
