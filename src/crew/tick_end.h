// What a branch of the frame tick tells the tick when it returns.
#pragma once

enum class TickEnd {
    AfterPrompt, // the tick goes on to its periodic help prompt
    Now,         // the tick ends at once, without its prompt: a prompt that was due comes later
};
