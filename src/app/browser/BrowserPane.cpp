// The browser pane; being written.
