// The settings store; being written.
