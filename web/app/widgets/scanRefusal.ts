// What a question says when a scanned code came while it was open.
export const SCAN_REFUSED_TEXT = 'Код не засчитан: сначала ответьте на этот вопрос, потом сканируйте.'
