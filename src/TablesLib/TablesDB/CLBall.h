#pragma once
// The one exception type of the tables library. It only signals that an operation gave up;
// the message it carries has already been logged. Nothing outside the library sees it.
#include "TablesLib/TablesDB/TablesMessage.h"

class CLBall : public CLTablesMessageHandler {
public:
    CLBall() = default;
    explicit CLBall(const CLTablesMessageHandler& message) : CLTablesMessageHandler(message) {}
};
