select * from slack_token where bot_name = :bot
