// The board-file builder.
