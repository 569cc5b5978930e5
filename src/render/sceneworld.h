// The world pass's lazily made resources, forgotten when a session is built.
#pragma once

// Forgets the shell-case model and the tracer resources (made again on first use).
void SceneWorldForget();
