# PowerShell completion for mxarc: commands, flags, and file names after
# --response-file (-F). Load it in a session or from $PROFILE:
#   . C:\path\to\mxarc.ps1

Register-ArgumentCompleter -Native -CommandName 'mxarc', 'mxarc.exe' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    # The words before the one being completed, the program's name excluded.
    $before = @($commandAst.CommandElements |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } |
        Select-Object -Skip 1 | ForEach-Object { $_.Extent.Text })
    $previous = if ($before.Count -gt 0) { $before[-1] } else { '' }

    $valueFlags = @('--username', '-u', '--password', '-p', '--mailbox-email',
        '-m', '--limit', '-L', '--skip', '-S', '--message-id', '-i')

    $fileText = $null
    if ($previous -ceq '--response-file' -or $previous -ceq '-F') {
        $fileText = $wordToComplete
    } elseif ($wordToComplete -like '--response-file=*') {
        $fileText = $wordToComplete.Substring('--response-file='.Length)
    }
    if ($null -ne $fileText) {
        $prefix = $wordToComplete.Substring(0, $wordToComplete.Length - $fileText.Length)
        Get-ChildItem -Path "$fileText*" -ErrorAction SilentlyContinue |
            ForEach-Object {
                $path = Resolve-Path -Relative -LiteralPath $_.FullName
                if ($_.PSIsContainer) { $path += [IO.Path]::DirectorySeparatorChar }
                $text = $prefix + $path
                if ($text -match '\s') { $text = "'" + ($text -replace "'", "''") + "'" }
                [System.Management.Automation.CompletionResult]::new(
                    $text, $path, 'ProviderItem', $path)
            }
        return
    }
    if ($valueFlags -ccontains $previous) { return }

    $command = $before | Where-Object { $_ -ceq 'list' -or $_ -ceq 'view' } |
        Select-Object -First 1
    $candidates = switch ($command) {
        'list' {
            @('--help', '-h', '--debug', '--limit', '-L', '--skip', '-S',
                '--username', '-u', '--password', '-p', '--mailbox-email', '-m')
        }
        'view' {
            @('--help', '-h', '--debug', '--include-body', '--username', '-u',
                '--password', '-p', '--message-id', '-i', '--mailbox-email', '-m')
        }
        default {
            if ($wordToComplete.StartsWith('-')) { @('--help', '-h', '--debug') }
            else { @('list', 'view') }
        }
    }
    $candidates | Where-Object { $_.StartsWith($wordToComplete, [StringComparison]::Ordinal) } |
        ForEach-Object {
            $type = if ($_.StartsWith('-')) { 'ParameterName' } else { 'ParameterValue' }
            [System.Management.Automation.CompletionResult]::new($_, $_, $type, $_)
        }
}
